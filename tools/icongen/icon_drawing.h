// The desktop icon: the logo, its background (index 64) transparent, fitted into a square and
// written as an 8-bit RGBA PNG, the form icon themes expect.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/indexed_png.h"

namespace icongen {

inline constexpr uint8_t kTransparentIndex = 64;  // the logo's background
inline constexpr int kMinSize = 16;
inline constexpr int kMaxSize = 1024;

// size x size pixels, R, G, B, A each, row-major. The logo spans the width less a margin of
// size / 16 on each side and sits in the middle; each pixel averages 4 x 4 samples of the logo,
// weighted by their opacity, so edges fade instead of stepping.
std::vector<uint8_t> DrawIcon(const formats::IndexedImage& logo, int size);

// RGBA pixels as PNG bytes; false with a one-line reason when libpng fails.
bool EncodeRgbaPng(const std::vector<uint8_t>& rgba, int size, std::vector<uint8_t>& png,
                   std::string& error);

}  // namespace icongen
