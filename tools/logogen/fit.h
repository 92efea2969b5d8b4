// The final fit: the silhouette with exactly the required pixel count, and every logo colour
// used at least once.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/logogen/shading.h"

namespace logogen {

inline constexpr int kOpaquePixels = 19'627;
// Opaque pixels stay within these columns and rows (both ends included).
inline constexpr int kFirstOpaqueColumn = 6;
inline constexpr int kLastOpaqueColumn = 313;
inline constexpr int kFirstOpaqueRow = 1;
inline constexpr int kLastOpaqueRow = 110;

// The kOpaquePixels pixels of the allowed area nearest to the body (smallest distance first;
// equal distances in pixel order): the body itself plus an even outline around it. Returns one
// flag per pixel and, in `outline_width`, the distance of the farthest pixel taken. Throws when
// the body alone has more pixels than the count.
std::vector<uint8_t> FitSilhouette(const std::vector<double>& body_distance, double& outline_width);

// Palette indices for the tones; then every ramp entry that no pixel has is given to the pixel
// whose tone lies nearest to it, taken from an entry that more than one pixel has.
// Returns the kColumns * kRows indices (transparent pixels kTransparent) and the number of pixels
// that the colour fit changed.
std::vector<uint8_t> FitColours(const std::vector<Tone>& tones, int& changed);

}  // namespace logogen
