/*
 * Draws the window's picture on the CPU into SDL's window surface. BeginFrame hands a frame's
 * changed pixels to the painter in the surface's own format; Present, which gets no frame, paints
 * from what the painter holds and sends SDL the rectangles written. Both fetch the surface anew,
 * since a resize invalidates the old pointer.
 */
#include "host/window/surface_presenter.h"

#include <vector>

#include "host/window/x11_shared_image.h"

namespace host {

bool ScalesInto(const SDL_PixelFormat* format) {
  // A mask such as 0xFF000000 for red fails here: the scaler's blend overwrites those top eight
  // bits with 0xFF.
  return format != nullptr && format->BytesPerPixel == 4 &&
         ((format->Rmask | format->Gmask | format->Bmask) & 0xFF000000u) == 0;
}

std::unique_ptr<SurfacePresenter> SurfacePresenter::Open(SDL_Window* window, double aspect) {
  const SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr || !ScalesInto(surface->format)) return nullptr;
  return std::unique_ptr<SurfacePresenter>(new SurfacePresenter(window, aspect));
}

void SurfacePresenter::BeginFrame(const Frame& frame, std::span<const Rect> changed) {
  const SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface != nullptr) painter_.Colour(frame, *surface->format, changed);
}

void SurfacePresenter::Present(std::span<const Rect> changed, bool whole) {
  // The server's size is asked for only on whole draws and kept for partial ones, so the first
  // Present must be whole; until then both sizes are 0.
  if (whole) SizeOnServer(window_, shown_width_, shown_height_);
  SDL_Surface* surface = SDL_GetWindowSurface(window_);  // new after every resize
  if (surface == nullptr || SDL_LockSurface(surface) != 0) return;
  // The picture fits the part of the surface that the window shows: the surface follows the size
  // SDL asked for, which the display server may not have granted.
  const Canvas canvas{static_cast<uint32_t*>(surface->pixels), surface->pitch, surface->w,
                      surface->h, surface_fresh_};
  const std::vector<Rect> written = painter_.Paint(canvas, SDL_MapRGB(surface->format, 0, 0, 0),
                                                   changed, whole, shown_width_, shown_height_);
  // Cleared only after painting, so a failed lock above leaves the surface marked fresh for the
  // next call.
  surface_fresh_ = false;
  SDL_UnlockSurface(surface);
  std::vector<SDL_Rect> sent;
  sent.reserve(written.size());
  for (const Rect& rect : written) sent.push_back({rect.x, rect.y, rect.width, rect.height});
  if (!sent.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, sent.data(), static_cast<int>(sent.size()));
  }
}

}  // namespace host
