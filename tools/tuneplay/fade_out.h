// --loops: once the order list has looped often enough, the program fades the music out through
// the player's FadeSpeed and FadeTarget, as any program may from its main line, and playback
// ends when the fade has ended (MasterVolume at 0, FadeSpeed back at 0).
#pragma once

#include <cstdint>
#include <optional>

#include "player/player.h"
#include "tools/tuneplay/loop_watch.h"

namespace tuneplay {

inline constexpr double kFadeOutSeconds = 2.0;

// Ticks a second of the tune that plays: 50, or the timer's default 18.2 for a slow-timer tune.
double TickRate(const player::Player& player);

// The FadeSpeed (8.8 steps of MasterVolume a tick) that takes `master_volume` past 0 in about
// `seconds` at `ticks_per_second`: the fade ends on the step that would take it below 0, so it
// covers master_volume + 1 steps.
int16_t FadeOutSpeed(uint8_t master_volume, double ticks_per_second, double seconds);

class FadeOutAfterLoops {
 public:
  // Without a loop count the music never fades and Finished stays false.
  FadeOutAfterLoops(player::Player& player, const LoopWatch& watch, std::optional<uint32_t> loops)
      : player_(player), watch_(watch), loops_(loops) {}

  // From the program's main line, between its waits: starts the fade once the loops are done;
  // true once it has ended.
  bool Finished();
  bool Fading() const { return stage_ == Stage::kFading; }

 private:
  enum class Stage : uint8_t { kPlaying, kFading, kFinished };

  player::Player& player_;
  const LoopWatch& watch_;
  std::optional<uint32_t> loops_;
  Stage stage_ = Stage::kPlaying;
};

}  // namespace tuneplay
