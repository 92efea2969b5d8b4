// How a pattern view lays a pattern's lines out in a width and a height: which channels' columns
// fit, how many are left out, and which line each row shows around the cursor line, the one that
// plays. Plain text, so that the terminal, the page and the music video draw the same grid.
//
//   ln|ch 1      |ch 2      |ch 3      |+6      (the header row)
//   16|C-4 05 A10|--- -- ---|=== -- ---|
//   17|--- -- ---|D#3 02 ---|--- -- C20|        (the cursor row: the line playing)
//
// A row is the line number (two digits), then for each channel shown '|' and its entry
// (playback::EntryText, kEntryWidth characters), then, when channels are left out, '|' and "+N".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "playback/pattern_view.h"
#include "playback/status_line.h"

namespace playback {

inline constexpr int kPatternLines = 64;
inline constexpr int kLineNumberWidth = 2;

struct PatternColumns {
  int channels = 0;  // channels 0 to channels - 1 are shown
  int left_out = 0;  // the channels after them, which do not fit
  int width = 0;     // characters in each row, the mark included
};

// The most channels whose columns fit in `width` characters, with room for the mark when some
// are left out; none below the line numbers' own width.
PatternColumns FitColumns(int width);

// Where the first character of channel `channel`'s entry is in a row.
int EntryStart(int channel);

// The rows of a view `rows` high with `cursor_line` on its cursor row (the middle one, the upper
// of two in an even height): the line each row shows, -1 for a row beyond the pattern's first or
// last line.
struct PatternWindow {
  int cursor_row = 0;
  std::vector<int> lines;
};
PatternWindow LinesAround(int cursor_line, int rows);

// The header row: "ln", then each channel's number over its column, then the mark.
std::string PatternHeaderText(const PatternColumns& columns);

// A row's text for line `line` holding `entries`, all of columns.width characters.
std::string PatternRowText(int line, const std::vector<LineEntry>& entries,
                           const PatternColumns& columns);

// The 64 lines of the order entry that plays, read once each time the entry (or the tune)
// changes, for a view that asks each refresh.
class PlayingPatternLines {
 public:
  const std::vector<std::vector<LineEntry>>& For(const Status& status);

 private:
  std::shared_ptr<const std::vector<uint8_t>> tune_;
  int order_entry_ = -1;
  std::vector<std::vector<LineEntry>> lines_;
};

}  // namespace playback
