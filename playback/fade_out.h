// --loops: once the order list has looped often enough, the program fades the music out through
// the player's FadeSpeed and FadeTarget, as any program may from its main line, and playback
// ends when the fade has ended (MasterVolume at 0, FadeSpeed back at 0).
#pragma once

#include <cstdint>
#include <optional>

#include "platform/machine.h"
#include "playback/loop_watch.h"
#include "player/player.h"

namespace playback {

inline constexpr double kFadeOutSeconds = 2.0;

// The FadeSpeed (8.8 steps of MasterVolume a tick) that takes `master_volume` past 0 in about
// `seconds` at `ticks_per_second`: the fade ends on the step that would take it below 0, so it
// covers master_volume + 1 steps.
int16_t FadeOutSpeed(uint8_t master_volume, double ticks_per_second, double seconds);

class FadeOutAfterLoops {
 public:
  // Without a loop count the music never fades and Finished stays false.
  // The fade's speed is worked out from the tick rate of `machine`'s timer when it starts.
  FadeOutAfterLoops(const platform::Machine& machine, player::Player& player,
                    const LoopWatch& watch, std::optional<uint32_t> loops)
      : machine_(machine), player_(player), watch_(watch), loops_(loops) {}

  // From the program's main line, between its waits: starts the fade once the loops are done;
  // true once it has ended.
  bool Finished();
  bool Fading() const { return stage_ == Stage::kFading; }
  // A new loop count for a fade that has not started (none: it never starts).
  void SetLoops(std::optional<uint32_t> loops) { loops_ = loops; }

 private:
  enum class Stage : uint8_t { kPlaying, kFading, kFinished };

  const platform::Machine& machine_;
  player::Player& player_;
  const LoopWatch& watch_;
  std::optional<uint32_t> loops_;
  Stage stage_ = Stage::kPlaying;
};

}  // namespace playback
