#include "host/window/canvas_painter.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>

namespace host {

void CanvasPainter::Colour(const Frame& frame, const SDL_PixelFormat& format,
                           std::span<const Rect> changed) {
  const bool graphics = frame.video_mode == kGraphicsMode;
  // The program changes a few palette entries per frame: only those are mapped again.
  const bool remap_all =
      !colours_mapped_ || mapped_format_ != format.format || mapped_graphics_ != graphics;
  for (int i = 0; i < 256; ++i) {
    const uint8_t* dac = &frame.dac[static_cast<size_t>(i) * 3];
    if (!remap_all && std::equal(dac, dac + 3, &mapped_dac_[static_cast<size_t>(i) * 3])) {
      continue;
    }
    const uint32_t rgb = graphics ? frame.Rgb(static_cast<uint8_t>(i)) : 0;
    colours_[i] = SDL_MapRGB(&format, rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
  }
  mapped_dac_ = frame.dac;
  mapped_format_ = format.format;
  mapped_graphics_ = graphics;
  colours_mapped_ = true;
  ColourPixels(frame, colours_, changed, picture_.data());
}

std::vector<Rect> CanvasPainter::Paint(const Canvas& canvas, uint32_t black,
                                       std::span<const Rect> changed, bool whole, int shown_width,
                                       int shown_height) {
  const Rect fitted = FitPicture(std::min(canvas.width, shown_width),
                                 std::min(canvas.height, shown_height), aspect_);
  if (!(fitted == scaled_to_)) {
    scaler_.Configure(kPictureColumns, kPictureRows, fitted.width, fitted.height);
    scaled_to_ = fitted;
    whole = true;
  }
  auto* const origin = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(canvas.pixels) +
                                                   fitted.y * canvas.pitch) +
                       fitted.x;
  if (!whole && !canvas.fresh) {
    // Only the tiles that changed are scaled and sent to the display server.
    std::vector<Rect> written;
    if (fitted.width <= 0) return written;
    written.reserve(changed.size());
    for (const Rect& rect : changed) {
      const Rect part = scaler_.ScaleRegion(picture_.data(), origin, canvas.pitch, rect);
      if (part.width > 0 && part.height > 0) {
        written.push_back({fitted.x + part.x, fitted.y + part.y, part.width, part.height});
      }
    }
    return written;
  }
  // Black borders around the picture. The picture's own pixels are never cleared first: the
  // display server may still be reading the previous frame from this memory, and a cleared
  // stretch would show as a black gap where the new frame only tears a little.
  const Rect borders[4] = {
      {0, 0, canvas.width, fitted.y},
      {0, fitted.y + fitted.height, canvas.width, canvas.height - fitted.y - fitted.height},
      {0, fitted.y, fitted.x, fitted.height},
      {fitted.x + fitted.width, fitted.y, canvas.width - fitted.x - fitted.width, fitted.height}};
  for (const Rect& border : borders) {
    for (int row = border.y; row < border.y + border.height; ++row) {
      uint32_t* line = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(canvas.pixels) +
                                                   static_cast<ptrdiff_t>(row) * canvas.pitch) +
                       border.x;
      std::fill(line, line + std::max(0, border.width), black);
    }
  }
  if (fitted.width > 0) scaler_.Scale(picture_.data(), origin, canvas.pitch);
  return {{0, 0, canvas.width, canvas.height}};
}

}  // namespace host
