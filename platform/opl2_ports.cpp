/*
 * Hands each value write to both the register file and the timers.
 */
#include "platform/opl2_ports.h"

namespace platform {

namespace {
constexpr uint8_t kTimerControl = 0x04;
}  // namespace

uint8_t Opl2Ports::WriteValue(uint8_t value, EmuTime now) {
  const uint8_t reg = index_;
  registers_[reg] = value;
  timers_.Write(reg, value, now);
  return reg;
}

uint8_t Opl2Ports::Register(uint8_t reg) const {
  // After writes of 0x01 and 0x80, registers_ holds 0x80 but Control() still gives 0x01.
  return reg == kTimerControl ? timers_.Control() : registers_[reg];
}

}  // namespace platform
