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

double PeakDb(double peak, double floor_db) {
  if (peak <= 0) return floor_db;
  return std::clamp(20.0 * std::log10(peak), floor_db, 0.0);
}

void LevelMeter::Take(double peak, double seconds) {
  const double fallen = db_ - kFallDbPerSecond * std::max(seconds, 0.0);
  db_ = std::max({PeakDb(peak, kFloorDb), fallen, kFloorDb});
}

}  // namespace playback
