// The YM3812's two timers, their flags and the status byte: the one model that both the chip
// (time in native samples) and the machine's ports at 388h/389h (time in emulated nanoseconds)
// use.
//
//   02  timer 1 preset: counts up in 80 us steps, overflows after (256 - preset) steps
//   03  timer 2 preset: likewise in 320 us steps
//   04  bit 7 reset IRQ and both flags (the other bits of this write are ignored)
//       bit 6 mask timer 1, bit 5 mask timer 2: a masked timer raises no flag, and a write that
//             masks a timer clears the flag it has raised
//       bit 0 start timer 1, bit 1 start timer 2: a 0 -> 1 change loads the preset; 0 stops it
//   status  bit 7 IRQ (a flag below is set), bit 6 timer 1 overflow, bit 5 timer 2 overflow;
//           bits 2 and 1 read as 1 on the YM3812
//
// A running timer reloads at every overflow from the preset register as it is at that moment,
// as the chip's counter does: a preset written while a timer runs takes effect from its next
// overflow.
//
// Time is whatever unit the caller counts in, given as the length of one 80 us timer 1 step
// (timer 2's step is four times as long). Nothing is clocked: the model keeps when each timer
// next overflows and works out the flags for any later time with one division, however long
// the caller goes between a write and a status read. Times must not decrease.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

class Opl2Timers {
 public:
  static constexpr uint8_t kStatusIrq = 0x80;
  static constexpr uint8_t kStatusTimer1 = 0x40;
  static constexpr uint8_t kStatusTimer2 = 0x20;
  static constexpr uint8_t kStatusIdleBits = 0x06;
  static constexpr uint64_t kNever = UINT64_MAX;

  // `timer1_step`: 80 us in the caller's time unit, at least 1.
  explicit Opl2Timers(uint64_t timer1_step);

  // Power-on: presets and control 0, both timers stopped, no flag raised.
  void Reset();
  // A write to register 02, 03 or 04 at time `now`; other registers are not the timers'.
  void Write(uint8_t reg, uint8_t value, uint64_t now);
  // The last register 04 value other than a flag reset.
  uint8_t Control() const { return control_; }
  // The status byte at time `now`.
  uint8_t Status(uint64_t now) const;
  // The time of timer 1's first overflow after `now`, kNever while it is stopped. The chip keys
  // its operators on at each one in CSM mode.
  uint64_t Timer1OverflowAfter(uint64_t now) const;

 private:
  struct Timer {
    uint64_t step;  // one count, in the caller's unit
    uint8_t flag;
    uint8_t mask_bit;
    uint8_t preset = 0;
    bool running = false;
    uint64_t next_overflow = 0;  // while running; every later overflow is a period further on

    bool OverflowedBy(uint64_t now) const { return running && now >= next_overflow; }
    // The first overflow later than `now`, counting on from next_overflow.
    uint64_t OverflowAfter(uint64_t now) const;
  };

  // Raises the flags of the overflows up to `now` and moves each running timer's next overflow
  // past it, so that a change of preset or mask applies from `now` on.
  void Settle(uint64_t now);
  void WriteControl(uint8_t value, uint64_t now);

  std::array<Timer, 2> timers_;
  uint8_t control_ = 0;
  uint8_t flags_ = 0;  // kStatusTimer1 and kStatusTimer2 raised up to the last Settle
};

}  // namespace platform
