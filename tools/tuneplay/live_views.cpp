/*
 * Keys change the view and a mute mask kept here; the mix, when there is one, is told of each
 * change, and painting stacks the chosen panels using the same mask.
 */
#include "tools/tuneplay/live_views.h"

#include "playback/key_map.h"

namespace tuneplay {

LiveViews::LiveViews(View view, ChannelMix* mix, bool utf8) : view_(view), mix_(mix), utf8_(utf8) {
  if (mix_ != nullptr) mix_->MeasureChannels(ShowsMeters(view_));
}

bool LiveViews::Key(uint16_t key_word) {
  const std::optional<playback::ViewKey> key = playback::ViewKeyFor(key_word);
  if (!key) return false;
  switch (key->kind) {
    case playback::ViewKey::Kind::kNextView:
      view_ = NextView(view_);
      if (mix_ != nullptr) mix_->MeasureChannels(ShowsMeters(view_));
      return true;
    case playback::ViewKey::Kind::kToggleMute:
      // Flips one bit, so a second press undoes the first: channel 3 takes 0 to 0x0008, then back
      // to 0.
      muted_ ^= static_cast<uint16_t>(1u << key->channel);
      break;
    case playback::ViewKey::Kind::kUnmuteAll:
      muted_ = 0;
      break;
  }
  if (mix_ != nullptr) mix_->SetMuted(muted_);
  return true;
}

void LiveViews::Paint(host::TerminalCells& cells, const playback::Status& status, double seconds) {
  // Runs even while the meters are hidden, because `seconds` covers only the time since the
  // previous draw.
  meters_.Take(status, seconds);
  int top = 0;
  if (ShowsMeters(view_)) {
    meters_.Draw(cells, top, status, muted_, utf8_);
    top += MeterPanel::kRows + 1;
  }
  if (ShowsPattern(view_)) pattern_.Draw(cells, top, cells.Rows() - top, status, muted_);
}

}  // namespace tuneplay
