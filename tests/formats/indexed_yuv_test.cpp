// A canvas in YUV 4:2:0: each luma sample its own pixel's BT.709 limited-range level, each
// chroma sample the mean of its 2 x 2 pixels' (the published levels of black, red and blue).
#include "formats/indexed_yuv.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace formats {
namespace {

TEST(IndexedYuv, LumaIsEachPixelsAndChromaTheMeanOfItsFour) {
  // Index 0 black, 1 red, 2 blue. A 4 x 2 canvas: the left 2 x 2 block red and black in columns,
  // the right one all blue.
  std::array<uint8_t, 768> rgb{};
  rgb[3 * 1] = 255;
  rgb[3 * 2 + 2] = 255;
  const std::vector<uint8_t> pixels = {1, 0, 2, 2,  //
                                       1, 0, 2, 2};
  std::vector<uint8_t> y(8), u(2), v(2);
  uint8_t* const planes[3] = {y.data(), u.data(), v.data()};
  const int strides[3] = {4, 2, 2};
  IndexedToYuv420(pixels, 4, 2, rgb, planes, strides);
  EXPECT_EQ(y, (std::vector<uint8_t>{63, 16, 32, 32, 63, 16, 32, 32}));
  // Red's Cb 102.3 and Cr 240 with black's 128, halved; blue's 240 and 117.7 as they are.
  EXPECT_EQ(u, (std::vector<uint8_t>{115, 240}));
  EXPECT_EQ(v, (std::vector<uint8_t>{184, 118}));
}

}  // namespace
}  // namespace formats
