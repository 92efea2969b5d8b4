// The live music's render: the OPL2 chip rendered a fixed delay behind the machine's clock,
// locked to that clock, and resampled to the device rate. Standard C++ only: AudioOutput calls it
// from the audio device's thread, a test calls it with a clock of its own.
//
// Each Fill makes one device buffer. The render position (the chip's next native sample) belongs
// at the sample of "now minus the render delay"; the resampling step follows how far it is from
// there (a fine correction, at most 0.2 %, plus the device clock's error as the lock learns it),
// so the music's tempo follows the machine's clock, never the device's.
//
// Catch-up: a render position more than kCatchUpNs behind where it belongs (the host was
// suspended, the machine was run forward) is rendered forward to where it belongs with every
// write landing on its sample, and those samples are dropped instead of played: the chip's state
// stays exact and the music resumes from the right place, not as a backlog played late. A long
// catch-up is spread over several buffers (each spends at most half a buffer's time on it) and
// they are silent. Writes queued for samples beyond the render position wait there, in order.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/emu_time.h"
#include "platform/opl2/timed_chip.h"
#include "playback/polyphase_resampler.h"

namespace host {

class AudioRender {
 public:
  // A render position behind where it belongs by more than this is caught up.
  static constexpr int64_t kCatchUpNs = 100 * static_cast<int64_t>(platform::kNsPerMs);

  AudioRender(int device_rate, platform::EmuTime render_delay_ns);

  // The writes in the order they were made, each already placed on its native sample.
  void Queue(std::span<const platform::SampleWrite> writes);
  // Makes out.size() device samples for the machine's time `now`.
  void Fill(std::span<float> out, platform::EmuTime now);

  // As the last Fill began making its samples: how far the render position was behind where it
  // belongs, in nanoseconds; negative: ahead.
  int64_t LagNs() const { return lag_ns_; }
  // The native sample the chip renders next.
  uint64_t Position() const { return chip_.Position(); }

 private:
  // Renders and drops samples up to `target` within the time budget; true when it got there.
  bool CatchUp(uint64_t target, std::chrono::nanoseconds budget);
  double Step(double lag_ns, double buffer_seconds);
  void Render(size_t samples);

  int device_rate_;
  platform::EmuTime render_delay_ns_;
  platform::TimedChip chip_;
  playback::PolyphaseResampler resampler_;
  bool started_ = false;
  bool catching_up_ = false;
  double smoothed_lag_ns_ = 0;
  double clock_error_ = 0;  // the device clock's error as the lock has learnt it
  int64_t lag_ns_ = 0;
  std::vector<int16_t> block_;
  std::vector<float> block_float_;
};

}  // namespace host
