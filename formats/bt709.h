// BT.709's colours at limited range, as a video player expects them: an 8-bit R, G, B as the
// levels of Y' (219 steps from 16), Cb and Cr (224 steps around 128), unrounded.
#pragma once

#include <array>
#include <cstdint>

namespace formats {

inline constexpr double kBt709RedLuma = 0.2126;
inline constexpr double kBt709BlueLuma = 0.0722;

inline std::array<double, 3> Bt709Levels(uint8_t red, uint8_t green, uint8_t blue) {
  const double r = red / 255.0;
  const double g = green / 255.0;
  const double b = blue / 255.0;
  const double y =
      kBt709RedLuma * r + (1 - kBt709RedLuma - kBt709BlueLuma) * g + kBt709BlueLuma * b;
  return {16 + 219 * y, 128 + 224 * (b - y) / (2 * (1 - kBt709BlueLuma)),
          128 + 224 * (r - y) / (2 * (1 - kBt709RedLuma))};
}

}  // namespace formats
