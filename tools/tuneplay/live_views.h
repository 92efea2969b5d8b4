// The views beside the real-time status line and the keys that belong to them: `v` steps through
// the views (status alone, meters, pattern, both), `1` to `9` mute and unmute a channel of the
// heard mix, `0` unmutes them all. These keys stay on the host: the program on the PC never sees
// them, and the player's writes are the same whatever is muted.
#pragma once

#include <chrono>
#include <cstdint>

#include "host/terminal/terminal_cells.h"
#include "playback/status_line.h"
#include "tools/tuneplay/channel_mix.h"
#include "tools/tuneplay/meter_panel.h"
#include "tools/tuneplay/pattern_panel.h"
#include "tools/tuneplay/view_mode.h"

namespace tuneplay {

class LiveViews {
 public:
  // The status line alone is redrawn at most 20 times a second, a view at most 30.
  static constexpr auto kStatusDrawPeriod = std::chrono::milliseconds(50);
  static constexpr auto kViewDrawPeriod = std::chrono::microseconds(33'334);

  // `mix` may be null: then the mute keys only show what they would mute. The mix measures its
  // channels while the meters are shown.
  LiveViews(View view, ChannelMix* mix, bool utf8);

  // A key as the BIOS gives it: true when it was one of the views' own (playback::ViewKeyFor).
  bool Key(uint16_t key_word);

  View CurrentView() const { return view_; }
  uint16_t Muted() const { return muted_; }
  std::chrono::microseconds DrawPeriod() const {
    return view_ == View::kStatus ? kStatusDrawPeriod : kViewDrawPeriod;
  }

  // Draws the views chosen for `status`, the one heard now, `seconds` after the draw before it,
  // into `cells`.
  void Paint(host::TerminalCells& cells, const playback::Status& status, double seconds);

 private:
  View view_;
  ChannelMix* mix_;
  bool utf8_;
  uint16_t muted_ = 0;
  MeterPanel meters_;
  PatternPanel pattern_;
};

}  // namespace tuneplay
