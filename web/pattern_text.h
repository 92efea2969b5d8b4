// The page's pattern view as text, as tuneplay's terminal lays it out (playback/pattern_grid.h):
// the order entry and its pattern on the first row, the channels' header (a muted channel's
// says so), and the lines of the pattern that plays around the cursor row, the line last played.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "playback/pattern_view.h"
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
  // The 64 lines of the order entry that plays, read again when the entry or the tune changes.
  const std::vector<std::vector<playback::LineEntry>>& Lines(const playback::Status& status);

  std::shared_ptr<const std::vector<uint8_t>> tune_;
  int order_entry_ = -1;
  std::vector<std::vector<playback::LineEntry>> lines_;
};

}  // namespace web
