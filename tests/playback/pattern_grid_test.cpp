// The pattern grid: how many channels fit a width (with the mark for those left out), every row
// exactly as wide as the layout says, never wider than the width given, the entries under their
// channel's header, and the lines around the cursor line at the pattern's two ends.
#include "playback/pattern_grid.h"

#include <gtest/gtest.h>

namespace playback {
namespace {

TEST(PatternGridTest, FitsAsManyChannelsAsTheWidthHolds) {
  struct Case {
    int width;
    int channels;
    int left_out;
    int row_width;
  };
  const Case cases[] = {
      {0, 0, 9, 0},    {4, 0, 9, 0},     {5, 0, 9, 5},     {15, 0, 9, 5},
      {16, 1, 8, 16},  {40, 3, 6, 38},   {80, 6, 3, 71},   {93, 8, 1, 93},
      {100, 8, 1, 93}, {101, 9, 0, 101}, {200, 9, 0, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const PatternColumns columns = FitColumns(c.width);
    EXPECT_EQ(columns.channels, c.channels);
    EXPECT_EQ(columns.left_out, c.left_out);
    EXPECT_EQ(columns.width, c.row_width);
  }
}

TEST(PatternGridTest, RowsAreAsWideAsTheLayoutAndNoWider) {
  const std::vector<LineEntry> entries = {{0, 1, 4, 5, 0xA, 0x10}, {8, 15, 0, 0, 0, 0}};
  for (int width = 0; width <= 210; ++width) {
    SCOPED_TRACE(width);
    const PatternColumns columns = FitColumns(width);
    EXPECT_LE(columns.width, width);
    EXPECT_EQ(static_cast<int>(PatternHeaderText(columns).size()), columns.width);
    EXPECT_EQ(static_cast<int>(PatternRowText(63, entries, columns).size()), columns.width);
  }
}

TEST(PatternGridTest, EachEntryStandsUnderItsChannel) {
  const std::vector<LineEntry> entries = {{1, 12, 3, 17, 0, 0}, {7, 2, 5, 0, 0xC, 0x20}};
  const PatternColumns some = FitColumns(40);
  EXPECT_EQ(PatternHeaderText(some), "ln|ch 1      |ch 2      |ch 3      |+6");
  EXPECT_EQ(PatternRowText(7, entries, some), "07|--- -- ---|C-3 17 ---|--- -- ---|+6");
  const PatternColumns all = FitColumns(200);
  const std::string row = PatternRowText(42, entries, all);
  EXPECT_EQ(row.substr(0, 2), "42");
  EXPECT_EQ(row.substr(EntryStart(1), kEntryWidth), "C-3 17 ---");
  EXPECT_EQ(row.substr(EntryStart(7), kEntryWidth), "D-5 -- C20");
  EXPECT_EQ(row.substr(EntryStart(8), kEntryWidth), kEmptyEntryText);
  EXPECT_EQ(PatternHeaderText(all).substr(EntryStart(8), 4), "ch 9");
}

TEST(PatternGridTest, TheCursorLineSitsInTheMiddleRow) {
  struct Case {
    int cursor_line;
    int rows;
    int cursor_row;
    std::vector<int> lines;
  };
  const Case cases[] = {
      {17, 5, 2, {15, 16, 17, 18, 19}},
      {0, 5, 2, {-1, -1, 0, 1, 2}},
      {63, 4, 1, {62, 63, -1, -1}},
      {30, 1, 0, {30}},
      {30, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cursor_line) + " in " + std::to_string(c.rows));
    const PatternWindow window = LinesAround(c.cursor_line, c.rows);
    EXPECT_EQ(window.cursor_row, c.cursor_row);
    EXPECT_EQ(window.lines, c.lines);
  }
}

}  // namespace
}  // namespace playback
