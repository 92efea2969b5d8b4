// The CPU's sharp scaling: whole factors stay pure copies, other sizes blend only at pixel edges.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "host/sharp_scaler.h"

namespace host {
namespace {

TEST(SharpScaler, WholeFactorsAreNearestNeighbourCopies) {
  const std::vector<uint32_t> source = {0x000000, 0xFFFFFF, 0xFF0000,
                                        0x00FF00, 0x0000FF, 0x808080};  // 3 x 2
  SharpScaler scaler;
  scaler.Configure(3, 2, 9, 6);
  std::vector<uint32_t> out(9 * 6);
  scaler.Scale(source.data(), out.data(), 9 * 4);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 9; ++x) {
      EXPECT_EQ(out[y * 9 + x], 0xFF000000u | source[(y / 3) * 3 + x / 3]) << x << "," << y;
    }
  }
}

TEST(SharpScaler, OtherSizesBlendOnlyWhereTwoPixelsMeet) {
  // Black and white halves, 320 wide, shown 1000 wide: the enlarged picture is 1280 texels, so
  // only the one or two target columns at the edge mix the two.
  std::vector<uint32_t> source(320 * 2, 0x000000);
  for (int y = 0; y < 2; ++y) {
    for (int x = 160; x < 320; ++x) source[y * 320 + x] = 0xFFFFFF;
  }
  SharpScaler scaler;
  scaler.Configure(320, 2, 1000, 3);
  std::vector<uint32_t> out(1000 * 3 + 8, 0xDEADBEEF);  // a guard behind the last row
  scaler.Scale(source.data(), out.data(), 1000 * 4);
  int grey = 0;
  for (int x = 0; x < 1000; ++x) {
    const uint32_t pixel = out[x];
    if (x < 495) {
      EXPECT_EQ(pixel, 0xFF000000u) << x;
    }
    if (x > 505) {
      EXPECT_EQ(pixel, 0xFFFFFFFFu) << x;
    }
    grey += pixel != 0xFF000000u && pixel != 0xFFFFFFFFu;
  }
  EXPECT_LE(grey, 2);
  EXPECT_EQ(out[1000 * 3], 0xDEADBEEFu) << "wrote past the target";
  EXPECT_EQ(scaler.TargetWidth(), 1000);
  EXPECT_EQ(scaler.TargetHeight(), 3);
}

}  // namespace
}  // namespace host
