// Where the picture goes: a window's pixels and a terminal's cells.
#include <gtest/gtest.h>

#include "host/picture_layout.h"

namespace host {
namespace {

TEST(PictureLayout, WindowsGetTheLargestCentredPictureOfTheShape) {
  struct Case {
    int width, height;
    double aspect;
    Rect expected;
  };
  const Case cases[] = {
      {960, 720, kMonitorAspect, {0, 0, 960, 720}},        // exactly 4:3
      {1920, 1080, kMonitorAspect, {240, 0, 1440, 1080}},  // wide: borders left and right
      {800, 1000, kMonitorAspect, {0, 200, 800, 600}},     // tall: borders above and below
      {1920, 1080, kSquarePixelAspect, {96, 0, 1728, 1080}},
      {1, 1, kMonitorAspect, {0, 0, 1, 1}},  // never smaller than a pixel
      {0, 480, kMonitorAspect, {}},          // nothing to draw on
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitPicture(c.width, c.height, c.aspect), c.expected) << c.width << "x" << c.height;
  }
}

TEST(PictureLayout, PrescaleReachesTheTargetWithinTheTextureLimit) {
  EXPECT_EQ(PrescaleFactor(960, 320, 16), 3);    // exact multiple
  EXPECT_EQ(PrescaleFactor(1000, 320, 16), 4);   // the next multiple up, then shrink smoothly
  EXPECT_EQ(PrescaleFactor(200, 320, 16), 1);    // smaller than the picture: no prescale
  EXPECT_EQ(PrescaleFactor(8000, 320, 12), 12);  // capped by the renderer's texture size
}

TEST(PictureLayout, TerminalCellsKeepTheShapeOnTheGlass) {
  // 80 x 24 cells twice as high as wide: 4:3 means 3/8 as many rows as columns.
  EXPECT_EQ(FitCells(80, 24, 2.0, kMonitorAspect), (CellLayout{8, 0, 64, 24}));
  EXPECT_EQ(FitCells(200, 100, 2.0, kMonitorAspect), (CellLayout{0, 12, 200, 75}));
  // Cells reported square (from the pixel size): the rows double.
  EXPECT_EQ(FitCells(80, 60, 1.0, kMonitorAspect), (CellLayout{0, 0, 80, 60}));
  EXPECT_EQ(FitCells(80, 24, 2.0, kSquarePixelAspect), (CellLayout{1, 0, 77, 24}));
  EXPECT_EQ(FitCells(1, 1, 2.0, kMonitorAspect), (CellLayout{0, 0, 1, 1}));
  EXPECT_EQ(FitCells(0, 24, 2.0, kMonitorAspect), CellLayout{});
}

}  // namespace
}  // namespace host
