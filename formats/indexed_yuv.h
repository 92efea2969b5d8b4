// A picture of palette indices at a video's own size in YUV 4:2:0 with BT.709's colours at
// limited range (formats/bt709.h): each Y' sample is its pixel's, each Cb and Cr sample the mean
// of its 2 x 2 pixels'. For pictures drawn at the video's size, which need no scaling.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace formats {

// `pixels` holds columns x rows (both even) indices, `rgb` the 8-bit R, G, B of each index;
// the planes are Y' at the full size, Cb and Cr at half each way.
void IndexedToYuv420(std::span<const uint8_t> pixels, int columns, int rows,
                     const std::array<uint8_t, 768>& rgb, uint8_t* const planes[3],
                     const int strides[3]);

}  // namespace formats
