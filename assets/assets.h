// The intro's built-in data, made by the build from assets/logo.png: its pixel indices are the
// logo and its palette is the intro's palette. Read-only.
#pragma once

#include <array>
#include <cstdint>

namespace assets {

inline constexpr int kLogoColumns = 320;
inline constexpr int kLogoRows = 114;

// 320 x 114 palette indices, row-major (index = column + row * 320). 64 is transparent.
extern const std::array<uint8_t, kLogoColumns * kLogoRows> LogoImage;

// 256 entries of R, G, B, each a 6-bit DAC value (0..63).
extern const std::array<uint8_t, 768> IntroPalette;

}  // namespace assets
