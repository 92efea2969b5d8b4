// The window's picture through SDL's renderer: the frame as a 320 x 200 texture, enlarged by
// whole factors with nearest-neighbour sampling into a render target, then smoothly scaled to the
// largest rectangle of the picture's shape in the window, with black borders; presented with
// vsync where the driver gives it. Drawn on the window's thread.
#pragma once

#include <SDL.h>

#include <memory>
#include <span>

#include "host/window/presenter.h"

namespace host {

class GpuPresenter final : public Presenter {
 public:
  // Takes `renderer` (made for `window`); null, with the renderer freed, when its texture cannot
  // be made.
  static std::unique_ptr<GpuPresenter> Open(SDL_Window* window, SDL_Renderer* renderer,
                                            double aspect);
  ~GpuPresenter() override;
  GpuPresenter(const GpuPresenter&) = delete;
  GpuPresenter& operator=(const GpuPresenter&) = delete;

  Thread DrawingThread() const override { return Thread::kWindow; }
  void BeginFrame(const Frame& frame, std::span<const Rect> changed) override;
  void Present(std::span<const Rect> changed, bool whole) override;

 private:
  GpuPresenter(SDL_Window* window, SDL_Renderer* renderer, double aspect)
      : window_(window), renderer_(renderer), aspect_(aspect) {}

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  double aspect_;
  bool render_targets_ = false;
  SDL_Texture* picture_ = nullptr;    // 320 x 200, the frame in 32-bit colour
  SDL_Texture* prescaled_ = nullptr;  // the picture enlarged by whole factors
  int prescaled_width_ = 0;
  int prescaled_height_ = 0;
  int shown_width_ = 0;  // the window's size on the display server, in pixels
  int shown_height_ = 0;
};

}  // namespace host
