// The window's picture drawn on the CPU into 32-bit pixels that the display reads: the frame in
// the display's colours, scaled sharp (SharpScaler) into the largest rectangle of the picture's
// shape, with black borders. The window surface's presenter and the X11 one draw through it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "host/frame_store.h"
#include "host/picture_layout.h"
#include "host/window/sharp_scaler.h"
#include "platform/vga_dac.h"

struct SDL_PixelFormat;  // <SDL.h>

namespace host {

class CanvasPainter {
 public:
  // `aspect`: the picture's shape on the glass (kMonitorAspect or kSquarePixelAspect).
  explicit CanvasPainter(double aspect) : aspect_(aspect) {}

  // The pixels of `frame` inside `changed` in `format`'s colours, kept for Paint. A palette
  // entry is mapped again only when its DAC value (or the format, or the mode) changed.
  void Colour(const Frame& frame, const SDL_PixelFormat& format, std::span<const Rect> changed);

  // The picture onto `canvas`, fitted into its first `shown_width` x `shown_height` pixels (what
  // the display server really gave the window): only the pixels scaled from `changed` or, when
  // `whole`, the canvas is fresh or the fit moved, all of it with `black` borders. Returns the
  // parts of the canvas written.
  std::vector<Rect> Paint(const Canvas& canvas, uint32_t black, std::span<const Rect> changed,
                          bool whole, int shown_width, int shown_height);

 private:
  double aspect_;
  std::vector<uint32_t> picture_ =
      std::vector<uint32_t>(static_cast<size_t>(kPictureColumns) * kPictureRows);
  std::array<uint32_t, 256> colours_{};  // the palette in the format, for mapped_dac_
  std::array<uint8_t, platform::VgaDac::kBytes> mapped_dac_{};
  uint32_t mapped_format_ = 0;
  bool mapped_graphics_ = false;
  bool colours_mapped_ = false;
  SharpScaler scaler_;
  Rect scaled_to_;
};

}  // namespace host
