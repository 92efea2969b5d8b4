// When a window that draws on its own thread looks for the next frame: one refresh after the
// last frame shown was published, a little late so that the look never comes just before the
// program publishes; soon again when it came too early; only at the monitor's pace while the
// program shows no frames (paused, ending). Times are the host's steady clock, passed in.
#pragma once

#include <chrono>

namespace host {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // How late after a retrace's start the window looks for its frame, and how soon it looks again
  // when it came too early.
  static constexpr auto kLookMargin = std::chrono::microseconds(1'500);
  static constexpr auto kRetryWait = std::chrono::milliseconds(2);

  explicit FramePacer(Clock::time_point now) : next_look_(now) {}

  // Whether a look is due at `now`.
  bool Due(Clock::time_point now) const { return now >= next_look_; }
  // How long the window may wait for events from `now` before its next look, in whole
  // milliseconds rounded up, at most `longest_ms`.
  int WaitMs(Clock::time_point now, int longest_ms) const;
  // After a look at `now`: whether it found a newer frame, and when the newest frame it has was
  // published.
  void Looked(Clock::time_point now, bool found, Clock::time_point published);

 private:
  Clock::time_point next_look_;
};

}  // namespace host
