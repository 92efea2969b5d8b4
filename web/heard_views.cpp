#include "web/heard_views.h"

#include <algorithm>

#include "platform/opl2/opl2_timing.h"
#include "playback/level_meter.h"

namespace web {

void HeardViews::Take(const playback::Session& session, size_t tune, double heard_s) {
  playback::Status status = playback::ReadStatus(session, std::nullopt);
  if (tune_bytes_.size() <= tune) tune_bytes_.resize(tune + 1);
  if (tune_bytes_[tune] == nullptr) {
    const std::span<const uint8_t> bytes = session.Player().Replay().TuneBase;
    tune_bytes_[tune] = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
  }
  status.tune = tune_bytes_[tune];
  // The channel tap holds the session's last render, which may be older than this slice (a
  // slice the resampler made from what it held) or newer than the last one taken: only the
  // samples rendered since the last slice are new. After a seek or another tune, all are.
  const std::span<const platform::Opl2ChannelSamples> samples = session.ChannelSamples();
  const uint64_t rendered = session.Position().samples;
  size_t fresh = samples.size();
  if (tune == tune_ && rendered >= session_samples_) {
    fresh = static_cast<size_t>(std::min<uint64_t>(fresh, rendered - session_samples_));
  }
  tune_ = tune;
  session_samples_ = rendered;
  Take(std::move(status), samples.last(fresh), heard_s);
}

void HeardViews::Take(playback::Status status,
                      std::span<const platform::Opl2ChannelSamples> samples, double heard_s) {
  for (int channel = 0; channel < kChannels; ++channel) {
    std::vector<int16_t>& ring = ring_[static_cast<size_t>(channel)];
    if (ring.empty()) ring.assign(kRingSamples, 0);
    uint64_t at = ring_written_;
    for (const platform::Opl2ChannelSamples& sample : samples) {
      ring[at++ % kRingSamples] = sample[static_cast<size_t>(channel)];
    }
  }
  ring_written_ += samples.size();
  Slice slice;
  slice.heard_s = heard_s;
  slice.ring_end = ring_written_;
  slice.peaks = playback::ChannelPeaksOf(samples);
  slice.status = std::move(status);
  slices_.push_back(std::move(slice));
}

HeardViews::Heard HeardViews::Look(double now_s) {
  const auto hear_next = [this] {
    if (heard_any_) slices_.pop_front();
    heard_any_ = true;
    for (size_t channel = 0; channel < peaks_since_look_.size(); ++channel) {
      peaks_since_look_[channel] =
          std::max(peaks_since_look_[channel], slices_.front().peaks[channel]);
    }
  };
  while (true) {
    const size_t next = heard_any_ ? 1 : 0;
    if (slices_.size() <= next) break;
    if (slices_[next].heard_s > now_s && slices_.size() - next <= kMostWaiting) break;
    hear_next();
  }
  Heard heard;
  if (!heard_any_) return heard;
  const Slice& shown = slices_.front();
  heard.status = &shown.status;
  heard.peaks = peaks_since_look_;
  peaks_since_look_ = {};
  // Within the slice after the one heard: as far into its samples as the time has gone.
  const uint64_t limit = slices_.size() > 1 ? slices_[1].ring_end : ring_written_;
  const double into = std::max(0.0, now_s - shown.heard_s) * platform::opl2::kNativeRateHz;
  ring_heard_ = std::min<uint64_t>(limit, shown.ring_end + static_cast<uint64_t>(into));
  return heard;
}

void HeardViews::History(int channel, std::span<int16_t> out) const {
  const std::vector<int16_t>& ring = ring_[static_cast<size_t>(channel)];
  const uint64_t oldest_kept = ring_written_ > kRingSamples ? ring_written_ - kRingSamples : 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const uint64_t back = out.size() - i;
    const bool held = !ring.empty() && ring_heard_ >= back && ring_heard_ - back >= oldest_kept;
    out[i] = held ? ring[(ring_heard_ - back) % kRingSamples] : 0;
  }
}

}  // namespace web
