// A small bitmap font of our own for pictures drawn at a video's size: code page 437 in cells of
// 6 x 8 pixels. Printable ASCII is drawn as 5 x 7 glyphs (the cell's last column and row are the
// gap to the next); the box-drawing, shade and block characters (B0h-DFh) fill the whole cell so
// that they join up as on the PC's text screen; every other character shows as a small square.
#pragma once

#include <array>
#include <cstdint>

namespace host {

inline constexpr int kGlyphColumns = 6;
inline constexpr int kGlyphRows = 8;

// Character `code`'s 8 rows, top first; bit 5 of a row is its leftmost pixel, bit 0 its rightmost.
using GlyphRows = std::array<uint8_t, kGlyphRows>;
GlyphRows GlyphOf(uint8_t code);

}  // namespace host
