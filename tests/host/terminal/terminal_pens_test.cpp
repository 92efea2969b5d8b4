// The colours a frame's cells are drawn with: every half shows a colour that passes for its own,
// a colour is set only when none the terminal holds passes, and the cells the current colours
// draw elsewhere come before the colours change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "host/terminal/terminal_pens.h"

namespace host {
namespace {

int ColoursSet(const PenPlan& plan) {
  int set = 0;
  for (const PenStep& step : plan.Steps()) {
    set += (step.new_foreground >= 0) + (step.new_background >= 0);
  }
  return set;
}

int Distance(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    most = std::max(most, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
  }
  return most;
}

// What each cell shows after the steps, replayed with the terminal's two colours.
std::vector<CellColours> Shown(const PenPlan& plan, size_t cells) {
  std::vector<CellColours> shown(cells);
  uint32_t foreground = 0;
  uint32_t background = 0;
  for (const PenStep& step : plan.Steps()) {
    if (step.new_foreground >= 0) foreground = plan.RunColour(step.new_foreground);
    if (step.new_background >= 0) background = plan.RunColour(step.new_background);
    CellColours& cell = shown[static_cast<size_t>(step.cell)];
    switch (step.glyph) {
      case Glyph::kUpperHalf:
        cell = {foreground, background};
        break;
      case Glyph::kLowerHalf:
        cell = {background, foreground};
        break;
      case Glyph::kFull:
        cell = {foreground, foreground};
        break;
      case Glyph::kSpace:
        cell = {background, background};
        break;
    }
  }
  return shown;
}

TEST(PenPlan, AGradientSharesColoursWithinTheTolerance) {
  // A row of 40 cells, upper halves brightening by 3 a cell, lower halves darkening by 2.
  std::vector<CellColours> cells;
  for (int i = 0; i < 40; ++i) {
    cells.push_back({uint32_t(60 + 3 * i) * 0x010000u + 0x2040, uint32_t(200 - 2 * i) * 0x0101u});
  }
  for (const int tolerance : {0, 8}) {
    SCOPED_TRACE(tolerance);
    PenPlan plan;
    plan.Plan(cells, tolerance);
    ASSERT_EQ(plan.Steps().size(), cells.size());
    const std::vector<CellColours> shown = Shown(plan, cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
      EXPECT_LE(Distance(shown[i].upper, cells[i].upper), tolerance) << i;
      EXPECT_LE(Distance(shown[i].lower, cells[i].lower), tolerance) << i;
    }
    // Exact: every colour is new. Within 8: a colour spans 17 values, 6 cells of the upper
    // gradient and 9 of the lower, so 7 and 5 colours.
    EXPECT_EQ(ColoursSet(plan), tolerance == 0 ? 80 : 7 + 5);
  }
}

TEST(PenPlan, TheCellsTheColoursDrawElsewhereComeBeforeTheyChange) {
  const CellColours sky{0x3060C0, 0x102040};
  const CellColours sun{0xF0E020, 0xC08000};
  const CellColours grass{0x20A020, 0x105010};
  const std::vector<CellColours> cells = {sky, sun, sky, grass, sun, sky};
  PenPlan plan;
  plan.Plan(cells, 8);
  std::vector<int> order;
  for (const PenStep& step : plan.Steps()) order.push_back(step.cell);
  EXPECT_EQ(order, (std::vector<int>{0, 2, 5, 1, 4, 3}));
  EXPECT_EQ(ColoursSet(plan), 6);  // each pair once
  const std::vector<CellColours> shown = Shown(plan, cells.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_LE(Distance(shown[i].upper, cells[i].upper), 8) << i;
    EXPECT_LE(Distance(shown[i].lower, cells[i].lower), 8) << i;
  }
}

TEST(PenPlan, AHalfAlreadyHeldNeedsOnlyTheOtherColour) {
  // The second cell's lower half is the first's upper: the glyph turns so that it stays.
  const std::vector<CellColours> cells = {
      {0xFF0000, 0x0000FF}, {0x00FF00, 0xFF0000}, {0x00FF00, 0x00FF00}};
  PenPlan plan;
  plan.Plan(cells, 0);
  const std::vector<PenStep>& steps = plan.Steps();
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[1].glyph, Glyph::kLowerHalf);
  EXPECT_LT(steps[1].new_foreground, 0);
  EXPECT_GE(steps[1].new_background, 0);
  EXPECT_EQ(steps[2].glyph, Glyph::kSpace);  // one colour, already held: the 1-byte glyph
  EXPECT_LT(steps[2].new_background, 0);
  EXPECT_EQ(Shown(plan, cells.size()), cells);
}

}  // namespace
}  // namespace host
