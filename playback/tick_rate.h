// The rate at which the player's ticks come: the PIT's input clock over the divisor that channel 0
// counts with, as the machine's timer runs it. The player programs 23,861 for its 50 Hz tunes,
// which ticks at 50.0055 Hz (110 ppm fast), and leaves 65,536 (18.2065 Hz) for the others; the
// time of music played is counted in these ticks, so it is read from the PIT, never assumed.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace playback {

// Ticks a second for a channel 0 divisor (0 counts as 65,536).
double TickRateOfDivisor(uint16_t divisor);
// Ticks a second of the machine's timer as it runs now.
double TickRate(const platform::Machine& machine);

}  // namespace playback
