// The page's pattern view as text, as tuneplay's terminal lays it out (playback/pattern_grid.h):
// the order entry and its pattern on the first row, the channels' header (a muted channel's
// says so), and the lines of the pattern that plays around the cursor row, the line last played.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "playback/pattern_grid.h"
#include "playback/status_line.h"

namespace web {

struct PatternText {
  std::vector<std::string> rows;  // the heading, the header, then the lines ("" beyond the pattern)
  int cursor_row = 0;             // in rows
};

class PatternTextView {
 public:
  // `columns` characters wide, `lines` rows of pattern lines below the heading and the header.
  PatternText Text(const playback::Status& status, int columns, int lines, uint16_t muted);

 private:
  playback::PlayingPatternLines lines_;
};

}  // namespace web
