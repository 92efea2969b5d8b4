// The intro's palette: 256 entries of 6-bit R, G, B.
//
//   0, 1     black (1 is the stars' erase colour)
//   2..63    grey ramp, entry i = (i, i, i)
//   64       black, the logo's transparent index
//   65..125  the dark ramp: outline and extrusion, R = G < B, from (0, 0, 2) up to a dim slate
//   126..254 the chrome ramp: R < G < B, from deep navy through steel blue to ice white
//   255      white
#pragma once

#include <array>
#include <cstdint>

#include "platform/vga_dac.h"

namespace logogen {

inline constexpr int kTransparent = 64;
inline constexpr int kDarkFirst = 65;
inline constexpr int kDarkLast = 125;
inline constexpr int kChromeFirst = 126;
inline constexpr int kChromeLast = 254;

// 768 values, each 0..63.
std::array<uint8_t, 768> IntroPalette6();

// A 6-bit DAC value as an 8-bit colour, as the monitor shows it.
constexpr uint8_t Widen6(uint8_t v) {
  return platform::WidenDac(v);
}

}  // namespace logogen
