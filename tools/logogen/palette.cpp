/*
 * Builds the palette in layers over a zeroed array, which leaves entries 0, 1 and 64 black: the
 * greys, then the two interpolated ramps, then white. A last pass checks the ramp entries and
 * throws if rounding or edited keys broke their order of R, G and B.
 */
#include "tools/logogen/palette.h"

#include <stdexcept>
#include <string>

namespace logogen {
namespace {

struct Key {
  int step;
  int r, g, b;
};

// Integer interpolation between key colours (rounded half up), so the palette does not depend on
// floating-point details.
void FillRamp(std::array<uint8_t, 768>& palette, int first, const Key* keys, int key_count) {
  // Neighbouring segments both write the key they share, with the same colour. Steps must rise
  // strictly, since a span of 0 would divide by zero.
  for (int k = 0; k + 1 < key_count; ++k) {
    const Key a = keys[k];
    const Key b = keys[k + 1];
    const int span = b.step - a.step;
    for (int step = a.step; step <= b.step; ++step) {
      const int t = step - a.step;
      const auto mix = [&](int from, int to) {
        // From 0 to 4 over a span of 20, t = 3 gives (4 * 3 * 2 + 20) / 40 = 1 for an exact 0.6.
        // Rounding half up relies on channels that do not fall, because the division truncates
        // toward zero.
        return from + ((to - from) * t * 2 + span) / (2 * span);
      };
      uint8_t* entry = &palette[3 * (first + step)];
      entry[0] = static_cast<uint8_t>(mix(a.r, b.r));
      entry[1] = static_cast<uint8_t>(mix(a.g, b.g));
      entry[2] = static_cast<uint8_t>(mix(a.b, b.b));
    }
  }
}

constexpr Key kDarkKeys[] = {{0, 0, 0, 2}, {20, 4, 4, 8}, {40, 11, 11, 16}, {60, 21, 21, 27}};
constexpr Key kChromeKeys[] = {
    {0, 1, 3, 9}, {32, 7, 12, 24}, {64, 18, 26, 40}, {96, 33, 41, 54}, {128, 56, 59, 63}};

}  // namespace

std::array<uint8_t, 768> IntroPalette6() {
  std::array<uint8_t, 768> palette{};
  for (int i = 2; i < 64; ++i) {
    palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = static_cast<uint8_t>(i);
  }
  FillRamp(palette, kDarkFirst, kDarkKeys, 4);
  FillRamp(palette, kChromeFirst, kChromeKeys, 5);
  palette[3 * 255] = palette[3 * 255 + 1] = palette[3 * 255 + 2] = 63;

  for (int i = kDarkFirst; i <= kChromeLast; ++i) {
    const int r = palette[3 * i], g = palette[3 * i + 1], b = palette[3 * i + 2];
    const bool cold = r <= g && g < b && (i <= kDarkLast ? r == g : g > r);
    if (!cold) throw std::logic_error("palette entry " + std::to_string(i) + " is not a cold grey");
  }
  return palette;
}

}  // namespace logogen
