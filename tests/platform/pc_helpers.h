// Small pieces of DOS program that the machine tests run: reading and writing a vector,
// waiting for the retrace as a program does.
#pragma once

#include <cstdint>
#include <functional>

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

// A 50 Hz timer handler as a music player installs it: `tick` at each interrupt, then the BIOS's
// handler for its 18.2 Hz share (the divisor summed modulo 65,536), an EOI for the rest.
inline void InstallFiftyHertzTimer(Pc& pc, std::function<void()> tick) {
  constexpr uint16_t kDivisor = 23'861;
  const CodeAddress previous = GetVector(pc, 8);
  pc.DisableInterrupts();
  SetVector(
      pc, 8,
      pc.RegisterRoutine([&pc, tick = std::move(tick), previous, sum = uint16_t{0}]() mutable {
        tick();
        sum = static_cast<uint16_t>(sum + kDivisor);
        if (sum < kDivisor) {
          pc.Call(previous);
        } else {
          pc.Out(0x20, 0x20);
        }
      }));
  SetPitDivisor(pc, kDivisor);
  pc.EnableInterrupts();
}

}  // namespace platform::testing
