// The OPL2 (YM3812) as the port bus sees it: register index and status at 388h, register
// value at 389h, the 256-byte register file and the two timers. The sound itself is made
// elsewhere (platform/opl2/), from the register writes this device reports.
//
//   388h (W)  register index
//   388h (R)  status: bit 7 IRQ (a flag below is set), bit 6 timer 1 expired, bit 5 timer 2
//             expired; bits 0-4 read 0x06 as a YM3812 gives them
//   389h (W)  value for the register last indexed
//   389h (R)  0xFF (nothing drives the bus)
//
// Timer registers:
//   02h  timer 1 preset: counts up in 80 us steps, overflows after (256 - preset) steps
//   03h  timer 2 preset: likewise in 320 us steps
//   04h  bit 7 reset IRQ and both flags (the other bits are then ignored)
//        bit 6 mask timer 1, bit 5 mask timer 2 (a masked timer raises no flag)
//        bit 0 start timer 1, bit 1 start timer 2 (a 0 -> 1 change loads the preset)
// The timers are not clocked: their flags are brought up to date from the emulated time
// whenever the status is read or register 4 is written. A running timer reloads its preset at
// every overflow; a preset written while it runs takes effect at its next start.
#pragma once

#include <array>
#include <cstdint>

#include "platform/emu_time.h"

namespace platform {

class Opl2Ports {
 public:
  static constexpr uint8_t kStatusIrq = 0x80;
  static constexpr uint8_t kStatusTimer1 = 0x40;
  static constexpr uint8_t kStatusTimer2 = 0x20;
  static constexpr uint8_t kStatusIdleBits = 0x06;

  void WriteIndex(uint8_t index) { index_ = index; }
  uint8_t Index() const { return index_; }
  // Writes the indexed register; returns the register that was written.
  uint8_t WriteValue(uint8_t value, EmuTime now);
  uint8_t ReadStatus(EmuTime now);
  uint8_t Register(uint8_t reg) const { return registers_[reg]; }

 private:
  struct Timer {
    EmuTime unit_ns;
    uint8_t flag;
    uint8_t mask_bit;
    bool running = false;
    EmuTime start = 0;    // when the preset was loaded
    EmuTime period = 0;   // (256 - preset) x unit
    EmuTime settled = 0;  // flags are up to date until here
  };

  void Settle(EmuTime now);
  void WriteControl(uint8_t value, EmuTime now);

  std::array<uint8_t, 256> registers_{};
  uint8_t index_ = 0;
  uint8_t flags_ = 0;  // timer 1 and timer 2 flags
  std::array<Timer, 2> timers_{Timer{80'000, kStatusTimer1, 0x40},
                               Timer{320'000, kStatusTimer2, 0x20}};
};

}  // namespace platform
