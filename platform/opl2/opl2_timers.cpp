#include "platform/opl2/opl2_timers.h"

namespace platform {
namespace {

constexpr uint8_t kTimer1Preset = 0x02;
constexpr uint8_t kTimer2Preset = 0x03;
constexpr uint8_t kTimerControl = 0x04;
constexpr uint8_t kControlReset = 0x80;
constexpr uint64_t kTimer2StepsPerTimer1Step = 4;  // 320 us against 80 us

}  // namespace

Opl2Timers::Opl2Timers(uint64_t timer1_step)
    : timers_{Timer{timer1_step, kStatusTimer1, 0x40},
              Timer{timer1_step * kTimer2StepsPerTimer1Step, kStatusTimer2, 0x20}} {}

void Opl2Timers::Reset() {
  for (Timer& timer : timers_) {
    timer.preset = 0;
    timer.running = false;
    timer.next_overflow = 0;
  }
  control_ = 0;
  flags_ = 0;
}

void Opl2Timers::Write(uint8_t reg, uint8_t value, uint64_t now) {
  if (reg == kTimer1Preset || reg == kTimer2Preset) {
    // The overflows so far counted from the old preset; the reloads from now on take the new.
    Settle(now);
    timers_[reg - kTimer1Preset].preset = value;
  } else if (reg == kTimerControl) {
    WriteControl(value, now);
  }
}

void Opl2Timers::WriteControl(uint8_t value, uint64_t now) {
  Settle(now);
  if (value & kControlReset) {
    flags_ = 0;  // the chip ignores the other bits of this write
    return;
  }
  control_ = value;
  for (int t = 0; t < 2; ++t) {
    Timer& timer = timers_[t];
    if (value & timer.mask_bit) flags_ &= ~timer.flag;
    const bool start = value & (1 << t);
    if (start && !timer.running) timer.next_overflow = now + (256 - timer.preset) * timer.step;
    timer.running = start;
  }
}

void Opl2Timers::Settle(uint64_t now) {
  for (Timer& timer : timers_) {
    if (!timer.OverflowedBy(now)) continue;
    // The mask can only have changed at a register 04 write, which settles first.
    if (!(control_ & timer.mask_bit)) flags_ |= timer.flag;
    timer.next_overflow = timer.OverflowAfter(now);
  }
}

uint8_t Opl2Timers::Status(uint64_t now) const {
  uint8_t flags = flags_;
  for (const Timer& timer : timers_) {
    if (timer.OverflowedBy(now) && !(control_ & timer.mask_bit)) flags |= timer.flag;
  }
  return (flags ? kStatusIrq : 0) | flags | kStatusIdleBits;
}

uint64_t Opl2Timers::Timer1OverflowAfter(uint64_t now) const {
  const Timer& timer = timers_[0];
  return timer.running ? timer.OverflowAfter(now) : kNever;
}

uint64_t Opl2Timers::Timer::OverflowAfter(uint64_t now) const {
  if (now < next_overflow) return next_overflow;
  // Every overflow up to `now` reloaded from the current preset (a preset write settles first).
  const uint64_t period = (256 - preset) * step;
  return next_overflow + ((now - next_overflow) / period + 1) * period;
}

}  // namespace platform
