/*
 * Builds two complete 768-byte colour tables, three 6-bit components per entry, ready to be loaded
 * into the DAC. One joins fixed colours and greys to hue runs computed from five levels each; the
 * other derives its colours from the bits of the entry number. Both start from zeroed arrays, so
 * entries that are not filled stay black.
 */
#include "platform/vga_palettes.h"

namespace platform {

namespace {

struct Rgb {
  uint8_t r, g, b;
};

// The index is not checked: callers keep it within 0..255.
void Put(std::array<uint8_t, 768>& palette, int index, Rgb colour) {
  palette[3 * index] = colour.r;
  palette[3 * index + 1] = colour.g;
  palette[3 * index + 2] = colour.b;
}

// One run of 24 hues, from blue through magenta, red, yellow, green and cyan back toward
// blue, over the five levels lo..hi of one intensity and saturation.
void PutHueRun(std::array<uint8_t, 768>& palette, int first, const uint8_t (&level)[5]) {
  const uint8_t lo = level[0], hi = level[4];
  // In each leg one component moves a level per step while the other two hold at lo or hi. With
  // levels 0, 16, 31, 47, 63, step 0 is (0, 0, 63), step 6 is (63, 0, 31) and step 23 is (0, 16,
  // 63). A step 24 would repeat the blue of step 0, so the run stops before it.
  for (int i = 0; i < 24; ++i) {
    Rgb c{};
    if (i <= 4)
      c = {level[i], lo, hi};  // blue -> magenta
    else if (i <= 8)
      c = {hi, lo, level[8 - i]};  // magenta -> red
    else if (i <= 12)
      c = {hi, level[i - 8], lo};  // red -> yellow
    else if (i <= 16)
      c = {level[16 - i], hi, lo};  // yellow -> green
    else if (i <= 20)
      c = {lo, hi, level[i - 16]};  // green -> cyan
    else
      c = {lo, level[24 - i], hi};  // cyan -> blue
    Put(palette, first + i, c);
  }
}

}  // namespace

std::array<uint8_t, 768> DefaultVgaPalette() {
  std::array<uint8_t, 768> palette{};
  static constexpr Rgb kCga[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                   {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                   {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                   {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int i = 0; i < 16; ++i) Put(palette, i, kCga[i]);
  static constexpr uint8_t kGrey[16] = {0,  5,  8,  11, 14, 17, 20, 24,
                                        28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) Put(palette, 16 + i, {kGrey[i], kGrey[i], kGrey[i]});
  // Rows go by intensity, then by falling saturation: a higher first level lifts the weakest
  // component and makes the hues paler.
  static constexpr uint8_t kRuns[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  // The last run starts at 32 + 24 x 8 = 224 and ends at 247.
  for (int run = 0; run < 9; ++run) PutHueRun(palette, 32 + 24 * run, kRuns[run]);
  return palette;  // 248..255 stay black
}

std::array<uint8_t, 768> TextModePalette() {
  std::array<uint8_t, 768> palette{};
  for (int i = 0; i < 64; ++i) {
    const auto component = [i](int primary_bit, int secondary_bit) {
      // Both bits set give 42 + 21 = 63, the 6-bit maximum. Entry 20 (bits 2 and 4) becomes (42,
      // 21, 0), a brown.
      return static_cast<uint8_t>(((i >> primary_bit) & 1) * 42 + ((i >> secondary_bit) & 1) * 21);
    };
    Put(palette, i, {component(2, 5), component(1, 4), component(0, 3)});
  }
  return palette;
}

}  // namespace platform
