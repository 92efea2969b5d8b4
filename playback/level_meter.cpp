#include "playback/level_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace playback {

namespace {
constexpr double kFullScale = 32768.0;
}  // namespace

double PeakOf(std::span<const int16_t> samples) {
  int peak = 0;
  for (const int16_t sample : samples) peak = std::max(peak, std::abs(int{sample}));
  return peak / kFullScale;
}

std::array<float, platform::opl2::kChannelCount> ChannelPeaksOf(
    std::span<const platform::Opl2ChannelSamples> samples) {
  std::array<int, platform::opl2::kChannelCount> largest{};
  for (const platform::Opl2ChannelSamples& sample : samples) {
    for (size_t channel = 0; channel < largest.size(); ++channel) {
      largest[channel] = std::max(largest[channel], std::abs(int{sample[channel]}));
    }
  }
  std::array<float, platform::opl2::kChannelCount> peaks{};
  for (size_t channel = 0; channel < peaks.size(); ++channel) {
    peaks[channel] =
        std::min(1.0f, static_cast<float>(largest[channel]) / platform::opl2::kCarrierFullScale);
  }
  return peaks;
}

double PeakDb(double peak, double floor_db) {
  if (peak <= 0) return floor_db;
  return std::clamp(20.0 * std::log10(peak), floor_db, 0.0);
}

void LevelMeter::Take(double peak, double seconds) {
  const double fallen = db_ - kFallDbPerSecond * std::max(seconds, 0.0);
  db_ = std::max({PeakDb(peak, kFloorDb), fallen, kFloorDb});
}

}  // namespace playback
