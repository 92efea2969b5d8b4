/*
 * Converts palette indices to planar YUV by table: each of the 256 colours is converted once, and
 * the pixels then need only lookups and sums. Brightness is written per pixel, colour per 2 x 2
 * block.
 */
#include "formats/indexed_yuv.h"

#include <algorithm>
#include <cmath>

#include "formats/bt709.h"

namespace formats {

void IndexedToYuv420(std::span<const uint8_t> pixels, int columns, int rows,
                     const std::array<uint8_t, 768>& rgb, uint8_t* const planes[3],
                     const int strides[3]) {
  // Y' rounded per index; Cb and Cr in quarter steps, so that four of them add up exactly.
  std::array<uint8_t, 256> luma{};
  std::array<std::array<uint16_t, 256>, 2> chroma{};
  for (int i = 0; i < 256; ++i) {
    const std::array<double, 3> levels = Bt709Levels(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    luma[size_t(i)] = uint8_t(std::clamp(std::lround(levels[0]), 0L, 255L));
    for (size_t c = 0; c < 2; ++c) {
      chroma[c][size_t(i)] = uint16_t(std::clamp(std::lround(4 * levels[c + 1]), 0L, 1020L));
    }
  }
  const size_t width = size_t(columns);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* row = pixels.data() + size_t(y) * width;
    uint8_t* out = planes[0] + size_t(y) * size_t(strides[0]);
    for (size_t x = 0; x < width; ++x) out[x] = luma[row[x]];
  }
  // Both chroma loops stop before an incomplete pair, so the lower row and right neighbour stay
  // inside the picture.
  for (int y = 0; y + 1 < rows; y += 2) {
    const uint8_t* upper = pixels.data() + size_t(y) * width;
    const uint8_t* lower = upper + width;
    for (size_t c = 0; c < 2; ++c) {
      const std::array<uint16_t, 256>& table = chroma[c];
      uint8_t* out = planes[c + 1] + size_t(y / 2) * size_t(strides[c + 1]);
      for (size_t x = 0; x + 1 < width; x += 2) {
        const int sum =
            table[upper[x]] + table[upper[x + 1]] + table[lower[x]] + table[lower[x + 1]];
        // Divides by 4 pixels times 4 quarter steps, with 8 added to round: a sum of 2055 gives
        // 128, 2056 gives 129.
        out[x / 2] = uint8_t((sum + 8) / 16);
      }
    }
  }
}

}  // namespace formats
