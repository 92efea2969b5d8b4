// The host's local time of day, for the real clock's BIOS tick count and Randomize.
#pragma once

#include <cstdint>

namespace host {

// Milliseconds since local midnight.
uint32_t HostTimeOfDayMs();

}  // namespace host
