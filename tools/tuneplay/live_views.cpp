#include "tools/tuneplay/live_views.h"

namespace tuneplay {

LiveViews::LiveViews(View view, ChannelMix* mix, bool utf8) : view_(view), mix_(mix), utf8_(utf8) {
  if (mix_ != nullptr) mix_->MeasureChannels(ShowsMeters(view_));
}

bool LiveViews::Key(uint8_t character) {
  if (character == 'v' || character == 'V') {
    view_ = NextView(view_);
    if (mix_ != nullptr) mix_->MeasureChannels(ShowsMeters(view_));
    return true;
  }
  if (character < '0' || character > '9') return false;
  if (character == '0') {
    muted_ = 0;
  } else {
    muted_ ^= static_cast<uint16_t>(1u << (character - '1'));
  }
  if (mix_ != nullptr) mix_->SetMuted(muted_);
  return true;
}

void LiveViews::Paint(host::TerminalCells& cells, const playback::Status& status, double seconds) {
  meters_.Take(status, seconds);
  int top = 0;
  if (ShowsMeters(view_)) {
    meters_.Draw(cells, top, status, muted_, utf8_);
    top += MeterPanel::kRows + 1;
  }
  if (ShowsPattern(view_)) pattern_.Draw(cells, top, cells.Rows() - top, status, muted_);
}

}  // namespace tuneplay
