// The OPL2 (YM3812) as the port bus sees it: register index and status at 388h, register
// value at 389h, the 256-byte register file and the two timers. The sound itself is made
// elsewhere (platform/opl2/), from the register writes this device reports.
//
//   388h (W)  register index
//   388h (R)  status: bit 7 IRQ, bit 6 timer 1 expired, bit 5 timer 2 expired, bits 0-4 0x06
//   389h (W)  value for the register last indexed
//   389h (R)  0xFF (nothing drives the bus)
//
// Registers 02h-04h and the status are the chip's own timer model (platform/opl2/opl2_timers.h),
// counting emulated nanoseconds: its flags are worked out from the emulated time whenever the
// status is read.
#pragma once

#include <array>
#include <cstdint>

#include "platform/emu_time.h"
#include "platform/opl2/opl2_timers.h"

namespace platform {

class Opl2Ports {
 public:
  void WriteIndex(uint8_t index) { index_ = index; }
  // Writes the indexed register; returns the register that was written.
  uint8_t WriteValue(uint8_t value, EmuTime now);
  uint8_t ReadStatus(EmuTime now) const { return timers_.Status(now); }
  // The last value written to a register (register 04: the last one that was not a flag reset).
  uint8_t Register(uint8_t reg) const;

 private:
  static constexpr EmuTime kTimer1StepNs = 80'000;

  std::array<uint8_t, 256> registers_{};
  uint8_t index_ = 0;
  Opl2Timers timers_{kTimer1StepNs};
};

}  // namespace platform
