// The window's picture scaled on the CPU (CanvasPainter) into X11 shared memory
// (X11SharedImage), on the program's thread while the program waits: the program wakes at each
// retrace anyway, so the window's thread sleeps until the user does something. It never waits
// for the server: while the server still reads the last picture, Ready says no and the newest
// frame waits in the store for the program's next wait.
#pragma once

#include <SDL.h>

#include <memory>
#include <span>

#include "host/window/canvas_painter.h"
#include "host/window/presenter.h"
#include "host/window/x11_shared_image.h"

namespace host {

class X11Presenter final : public Presenter {
 public:
  // Null unless `window` is on an X server that shares memory with this process in a format the
  // scaler draws into.
  static std::unique_ptr<X11Presenter> Open(SDL_Window* window, double aspect);
  ~X11Presenter() override;
  X11Presenter(const X11Presenter&) = delete;
  X11Presenter& operator=(const X11Presenter&) = delete;

  Thread DrawingThread() const override { return Thread::kProgram; }
  bool Ready() override { return image_->Ready(); }
  void BeginFrame(const Frame& frame, std::span<const Rect> changed) override;
  void Present(std::span<const Rect> changed, bool whole) override;

 private:
  X11Presenter(std::unique_ptr<X11SharedImage> image, SDL_PixelFormat* format, double aspect)
      : image_(std::move(image)), format_(format), painter_(aspect) {}

  std::unique_ptr<X11SharedImage> image_;
  SDL_PixelFormat* format_;  // the shared image's pixels
  CanvasPainter painter_;
  int shown_width_ = 0;  // the window's size on the server, in pixels
  int shown_height_ = 0;
};

}  // namespace host
