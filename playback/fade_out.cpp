#include "playback/fade_out.h"

#include <algorithm>
#include <cmath>

#include "playback/tick_rate.h"

namespace playback {

namespace {
constexpr double kOneStep = 256.0;  // FadeSpeed is 8.8 fixed point
}  // namespace

int16_t FadeOutSpeed(uint8_t master_volume, double ticks_per_second, double seconds) {
  const double ticks = std::max(1.0, ticks_per_second * seconds);
  const double speed = std::ceil((master_volume + 1) * kOneStep / ticks);
  return static_cast<int16_t>(std::clamp(speed, 1.0, 32'767.0));
}

bool FadeOutAfterLoops::Finished() {
  switch (stage_) {
    case Stage::kPlaying:
      if (!loops_ || watch_.Loops() < *loops_) return false;
      player_.FadeTarget = 0;
      player_.FadeSpeed = FadeOutSpeed(player_.MasterVolume, TickRate(machine_), kFadeOutSeconds);
      stage_ = Stage::kFading;
      return false;
    case Stage::kFading:
      if (player_.FadeSpeed != 0) return false;
      stage_ = Stage::kFinished;
      return true;
    case Stage::kFinished:
      return true;
  }
  return true;
}

}  // namespace playback
