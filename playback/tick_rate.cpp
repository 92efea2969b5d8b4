/*
 * Turns the timer's divisor into ticks a second, keeping the fraction.
 */
#include "playback/tick_rate.h"

#include "platform/pit.h"

namespace playback {

double TickRateOfDivisor(uint16_t divisor) {
  // Sixteen bits cannot hold 65,536, so zero stands for it.
  constexpr double kFullCount = 65'536.0;
  return static_cast<double>(platform::Pit::kInputClockHz) / (divisor == 0 ? kFullCount : divisor);
}

double TickRate(const platform::Machine& machine) {
  return TickRateOfDivisor(machine.PitDivisor());
}

}  // namespace playback
