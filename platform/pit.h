// The 8253/8254 programmable interval timer, channel 0 (the one wired to IRQ 0).
//
//   43h (W)  control word: bits 7-6 channel (only 00, channel 0, is modelled; others ignored)
//                          bits 5-4 access: 00 latch (ignored), 01 low byte, 10 high byte,
//                                           11 low byte then high byte
//                          bits 3-1 mode (3, square wave, is what the BIOS and the player use;
//                                   every mode is treated as a periodic rate generator)
//                          bit 0 BCD (ignored: binary counting)
//   40h (W)  channel 0 reload value (divisor), in the access order of the last control word
//   40h (R)  not modelled: reads 0
//
// Input clock 1,193,182 Hz; divisor 0 counts as 65,536 (18.2065 Hz, the power-on rate).
// Writing a control word stops the output until the new divisor is complete, as the 8254 does
// for mode 3. The divisor's last byte starts the count: the k-th output edge after that moment
// (k = 1, 2, ...) lies exactly k x divisor input clocks later, computed in integers, so a rate
// has no drift. The output edge requests IRQ 0 at the interrupt controller.
#pragma once

#include <cstdint>

#include "platform/emu_time.h"

namespace platform {

class Pit {
 public:
  static constexpr uint64_t kInputClockHz = 1'193'182;

  void WriteControl(uint8_t value, EmuTime now);
  void WriteChannel0(uint8_t value, EmuTime now);
  uint16_t Divisor() const { return divisor_; }
  // The time of the next IRQ 0 edge, kNever while the counter is stopped.
  EmuTime NextEdge() const { return next_edge_; }
  // Called when the edge at NextEdge() has been taken.
  void EdgeTaken();

 private:
  enum class Access : uint8_t { kLatch = 0b00, kLow = 0b01, kHigh = 0b10, kLowHigh = 0b11 };

  void Start(EmuTime now);
  EmuTime EdgeTime(uint64_t k) const;
  uint64_t Period() const { return divisor_ == 0 ? 65'536 : divisor_; }

  uint16_t divisor_ = 0;
  Access access_ = Access::kLowHigh;
  bool expect_high_ = false;         // low byte written, high byte next
  EmuTime start_ = 0;                // moment the divisor was loaded
  uint64_t edges_taken_ = 0;         // since start_
  EmuTime next_edge_ = EdgeTime(1);  // kNever while stopped by a control word
};

}  // namespace platform
