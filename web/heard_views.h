// What tuneplay's page shows of the music at the moment it is heard: the status of the slice
// heard last, the channels' peaks since the last look, and each channel's newest samples for its
// scope.
//
// The page renders its sound ahead of what is heard (the AudioWorklet's queue and the device's
// latency lie between), so each slice the live playback renders is kept with the time on the
// page's sound stream at which its end is heard, and the page asks for what is heard at its own
// estimate of that time. The channels' outputs (the session's channel tap, at the chip's native
// rate) go into a ring of kRingSamples per channel; a sample's time on the stream follows from
// the slice it came with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "platform/opl2/opl2_chip.h"
#include "playback/session.h"
#include "playback/status_line.h"

namespace web {

class HeardViews {
 public:
  static constexpr int kChannels = platform::opl2::kChannelCount;
  // 1.3 s at the chip's rate: more than the worklet's longest queue and the device's latency.
  static constexpr size_t kRingSamples = 65'536;

  // From the live playback's `rendered` listener: `session` as it stands at the end of a slice of
  // tune `tune` whose end is heard at `heard_s` on the page's stream.
  void Take(const playback::Session& session, size_t tune, double heard_s);
  // A slice's status and the channels' outputs that came with it (its new native samples), as
  // Take reads them of a session.
  void Take(playback::Status status, std::span<const platform::Opl2ChannelSamples> samples,
            double heard_s);

  struct Heard {
    const playback::Status* status = nullptr;  // null until the first slice is heard
    // Each channel's largest peak (playback::ChannelPeaksOf) in the slices heard since the last
    // Look, the newest heard included.
    std::array<float, kChannels> peaks{};
  };
  // What is heard at `now_s` on the stream; the slices heard before the newest one are let go.
  Heard Look(double now_s);

  // Channel `channel`'s native samples that end at the moment heard at the last Look, the
  // newest out.size() of them (silence where the ring holds none).
  void History(int channel, std::span<int16_t> out) const;

 private:
  struct Slice {
    double heard_s = 0;
    uint64_t ring_end = 0;  // samples written to the ring up to the slice's end
    playback::Status status;
    std::array<float, kChannels> peaks{};
  };
  // Beyond this many slices waiting (a page that draws no frames) the oldest count as heard.
  static constexpr size_t kMostWaiting = 512;

  std::deque<Slice> slices_;  // the newest heard first (once one is), then those not yet heard
  bool heard_any_ = false;
  std::array<float, kChannels> peaks_since_look_{};
  std::array<std::vector<int16_t>, kChannels> ring_;
  uint64_t ring_written_ = 0;
  uint64_t ring_heard_ = 0;  // the ring's sample heard at the last Look
  // What Take(session) followed of the session's rendering.
  size_t tune_ = SIZE_MAX;
  uint64_t session_samples_ = 0;
  std::vector<std::shared_ptr<const std::vector<uint8_t>>> tune_bytes_;
};

}  // namespace web
