// The window's picture through SDL's window surface, scaled on the CPU (CanvasPainter): for a
// host whose OpenGL is itself software (Mesa's llvmpipe: Xvfb, no graphics card), where that
// costs a fraction of the renderer's two textured passes. Only the changed parts are scaled and
// sent. Drawn on the window's thread, which SDL's surface needs.
#pragma once

#include <SDL.h>

#include <memory>
#include <span>

#include "host/window/canvas_painter.h"
#include "host/window/presenter.h"

namespace host {

class SurfacePresenter final : public Presenter {
 public:
  // Null when the window's surface cannot be scaled into (not 32-bit, or a colour in byte 3).
  static std::unique_ptr<SurfacePresenter> Open(SDL_Window* window, double aspect);

  Thread DrawingThread() const override { return Thread::kWindow; }
  void BeginFrame(const Frame& frame, std::span<const Rect> changed) override;
  void Present(std::span<const Rect> changed, bool whole) override;

 private:
  SurfacePresenter(SDL_Window* window, double aspect) : window_(window), painter_(aspect) {}

  SDL_Window* window_;
  CanvasPainter painter_;
  bool surface_fresh_ = true;  // the window surface has not shown a picture since it was made
  int shown_width_ = 0;        // the window's size on the display server, in pixels
  int shown_height_ = 0;
};

// Whether the scaler can draw into pixels of `format`: 32-bit, the colours in bytes 0..2 (it
// blends those and sets byte 3).
bool ScalesInto(const SDL_PixelFormat* format);

}  // namespace host
