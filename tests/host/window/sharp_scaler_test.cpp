// The CPU's sharp scaling: whole factors stay pure copies, other sizes blend only at pixel edges.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "host/window/sharp_scaler.h"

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

// Scaling only a changed rectangle into the last picture gives exactly the full scaling of the
// new one, at whole and blended sizes, for rectangles at the edges and in the middle.
TEST(SharpScaler, AChangedRegionMatchesTheWholePicture) {
  struct Case {
    int width;
    int height;
    Rect changed;
  };
  const Case cases[] = {
      {960, 720, {0, 0, 16, 8}},     {960, 720, {304, 192, 16, 8}}, {1365, 1024, {160, 96, 48, 8}},
      {1000, 750, {16, 0, 16, 200}}, {320, 200, {100, 100, 1, 1}},  {451, 333, {0, 0, 320, 200}},
  };
  std::vector<uint32_t> before(320 * 200);
  uint32_t seed = 7;
  for (uint32_t& pixel : before) pixel = (seed = seed * 1103515245u + 12345u) >> 8;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.width << "x" << c.height << " at " << c.changed.x << "," << c.changed.y);
    std::vector<uint32_t> after = before;
    for (int y = c.changed.y; y < c.changed.y + c.changed.height; ++y) {
      for (int x = c.changed.x; x < c.changed.x + c.changed.width; ++x)
        after[y * 320 + x] ^= 0xA5A5A5;
    }
    SharpScaler scaler;
    scaler.Configure(320, 200, c.width, c.height);
    std::vector<uint32_t> partial(static_cast<size_t>(c.width) * c.height);
    std::vector<uint32_t> full(partial.size());
    scaler.Scale(before.data(), partial.data(), c.width * 4);
    const Rect written = scaler.ScaleRegion(after.data(), partial.data(), c.width * 4, c.changed);
    scaler.Scale(after.data(), full.data(), c.width * 4);
    EXPECT_EQ(partial, full);
    // Only the target pixels over the change were written.
    EXPECT_LE(written.width, (c.changed.width + 2) * c.width / 320 + 2);
    EXPECT_LE(written.height, (c.changed.height + 2) * c.height / 200 + 2);
  }
}

}  // namespace
}  // namespace host
