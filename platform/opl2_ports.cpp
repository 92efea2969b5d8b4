#include "platform/opl2_ports.h"

namespace platform {

namespace {
constexpr uint8_t kTimer1Preset = 0x02;
constexpr uint8_t kTimerControl = 0x04;
constexpr uint8_t kControlReset = 0x80;
}  // namespace

uint8_t Opl2Ports::WriteValue(uint8_t value, EmuTime now) {
  const uint8_t reg = index_;
  if (reg == kTimerControl) {
    WriteControl(value, now);
  } else {
    registers_[reg] = value;
  }
  return reg;
}

void Opl2Ports::WriteControl(uint8_t value, EmuTime now) {
  Settle(now);
  if (value & kControlReset) {
    flags_ = 0;  // the other bits of this write are ignored, as on the chip
    return;
  }
  registers_[kTimerControl] = value;
  for (int t = 0; t < 2; ++t) {
    Timer& timer = timers_[t];
    const bool start = value & (1 << t);
    if (start && !timer.running) {
      const uint8_t preset = registers_[kTimer1Preset + t];
      timer.running = true;
      timer.start = now;
      timer.settled = now;
      timer.period = (256 - preset) * timer.unit_ns;
    } else if (!start) {
      timer.running = false;
    }
  }
}

void Opl2Ports::Settle(EmuTime now) {
  const uint8_t control = registers_[kTimerControl];
  for (Timer& timer : timers_) {
    if (timer.running && now > timer.settled) {
      // An overflow in (settled, now] raises the flag unless the timer is masked; the mask
      // can only change at a register 4 write, which settles first.
      const uint64_t before = (timer.settled - timer.start) / timer.period;
      const uint64_t after = (now - timer.start) / timer.period;
      if (after > before && !(control & timer.mask_bit)) flags_ |= timer.flag;
      timer.settled = now;
    }
  }
}

uint8_t Opl2Ports::ReadStatus(EmuTime now) {
  Settle(now);
  const uint8_t irq = flags_ ? kStatusIrq : 0;
  return irq | flags_ | kStatusIdleBits;
}

}  // namespace platform
