// The meters view: one row per channel, its number, the note that sounds, a bar of its output
// level (playback::LevelMeter: each refresh's peak, let fall, in dB) and the level in dB; a
// channel muted says so in place of its bar.
//
//   1 C-4 ████████████████████▌··········  -9 dB
//   2 --- ·······························  -48 dB
//   3 G#2 muted
#pragma once

#include <array>
#include <cstdint>

#include "host/terminal/terminal_cells.h"
#include "playback/level_meter.h"
#include "playback/status_line.h"

namespace tuneplay {

class MeterPanel {
 public:
  static constexpr int kRows = player::kChannelCount;

  // Takes the channels' peaks of the status heard now, `seconds` after the one before.
  void Take(const playback::Status& status, double seconds);
  // Draws the rows into `cells` from row `top` on, as many as fit; `muted` bit k: channel k.
  void Draw(host::TerminalCells& cells, int top, const playback::Status& status, uint16_t muted,
            bool utf8) const;

 private:
  std::array<playback::LevelMeter, player::kChannelCount> meters_{};
};

}  // namespace tuneplay
