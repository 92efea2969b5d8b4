// A channel's level meter, as mixing desks and trackers show one: each refresh's peak, held and
// let fall at a steady rate in dB, so that a short note's peak stays long enough to be seen and
// a note that stops sinks smoothly instead of vanishing. The terminal, the page and the music
// video all show the same meter.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/opl2/opl2_chip.h"

namespace playback {

// The peak of `samples` as a fraction of full scale (32,768), 0 to 1.
double PeakOf(std::span<const int16_t> samples);

// Each channel's peak in the chip's channel outputs (Opl2Chip::Generate's), as a fraction of one
// carrier at full level (opl2::kCarrierFullScale), at most 1: two operators added, or a drum,
// can reach beyond it.
std::array<float, platform::opl2::kChannelCount> ChannelPeaksOf(
    std::span<const platform::Opl2ChannelSamples> samples);

// `peak` (0 to 1 of full scale) in dB below full scale, never below `floor_db`.
double PeakDb(double peak, double floor_db);

class LevelMeter {
 public:
  // The bar's bottom: the carriers' quietest level is 47 dB down.
  static constexpr double kFloorDb = -48.0;
  // How fast the shown level falls once the sound is quieter than it.
  static constexpr double kFallDbPerSecond = 24.0;

  // Takes the peak (0 to 1 of full scale) of a refresh's sound that lasted `seconds`: the level
  // shown rises to it at once, or falls towards it at kFallDbPerSecond.
  void Take(double peak, double seconds);
  // The level shown, kFloorDb to 0.
  double Db() const { return db_; }
  // The level shown as the part of the bar lit, 0 (the floor) to 1 (full scale).
  double Fraction() const { return (db_ - kFloorDb) / -kFloorDb; }

 private:
  double db_ = kFloorDb;
};

}  // namespace playback
