// The pattern view: the order entry and its pattern on the first row, the channels' header, and
// the lines of the pattern that plays scrolling past a fixed, highlighted cursor row (the line
// last played), laid out by playback/pattern_grid.h: as many channels as fit, with a mark saying
// how many are left out. A muted channel's header says so.
#pragma once

#include <cstdint>
#include <vector>

#include "host/terminal/terminal_cells.h"
#include "playback/pattern_grid.h"
#include "playback/status_line.h"

namespace tuneplay {

class PatternPanel {
 public:
  // Draws into `cells` rows `top` to `top + rows - 1`.
  void Draw(host::TerminalCells& cells, int top, int rows, const playback::Status& status,
            uint16_t muted);

 private:
  playback::PlayingPatternLines lines_;
};

}  // namespace tuneplay
