#include "host/window/x11_presenter.h"

namespace host {

std::unique_ptr<X11Presenter> X11Presenter::Open(SDL_Window* window, double aspect) {
  std::unique_ptr<X11SharedImage> image = X11SharedImage::Open(window);
  if (image == nullptr) return nullptr;
  SDL_PixelFormat* format = SDL_AllocFormat(image->PixelFormat());
  if (format == nullptr) return nullptr;
  return std::unique_ptr<X11Presenter>(new X11Presenter(std::move(image), format, aspect));
}

X11Presenter::~X11Presenter() {
  image_.reset();  // its connection lets go of the window before the window goes
  SDL_FreeFormat(format_);
}

void X11Presenter::BeginFrame(const Frame& frame, std::span<const Rect> changed) {
  painter_.Colour(frame, *format_, changed);
}

void X11Presenter::Present(std::span<const Rect> changed, bool whole) {
  // Asked again only when the window changed: the question is a round trip to the server.
  if (whole) image_->WindowSize(shown_width_, shown_height_);
  Canvas canvas;
  if (!image_->Begin(shown_width_, shown_height_, canvas)) return;
  image_->Send(painter_.Paint(canvas, SDL_MapRGB(format_, 0, 0, 0), changed, whole, shown_width_,
                              shown_height_));
}

}  // namespace host
