// Small pieces of DOS program that the machine tests run: reading and writing a vector,
// waiting for the retrace as a program does.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace platform::testing {

inline CodeAddress GetVector(Pc& pc, uint8_t vector) {
  const auto entry = pc.Memory(0, 4 * vector, 4);
  return {static_cast<uint16_t>(entry[0] | entry[1] << 8),
          static_cast<uint16_t>(entry[2] | entry[3] << 8)};
}

inline void SetVector(Pc& pc, uint8_t vector, CodeAddress address) {
  const auto entry = pc.Memory(0, 4 * vector, 4);
  entry[0] = static_cast<uint8_t>(address.offset);
  entry[1] = static_cast<uint8_t>(address.offset >> 8);
  entry[2] = static_cast<uint8_t>(address.segment);
  entry[3] = static_cast<uint8_t>(address.segment >> 8);
}

// Waits for the end of a retrace under way, then for the start of the next one.
inline void WaitRetrace(Pc& pc) {
  while (pc.In(0x3DA) & 0x08) {
  }
  while (!(pc.In(0x3DA) & 0x08)) {
  }
}

inline void SetPitDivisor(Pc& pc, uint16_t divisor) {
  pc.Out(0x43, 0x36);
  pc.Out(0x40, static_cast<uint8_t>(divisor));
  pc.Out(0x40, static_cast<uint8_t>(divisor >> 8));
}

}  // namespace platform::testing
