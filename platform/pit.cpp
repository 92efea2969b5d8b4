#include "platform/pit.h"

namespace platform {

void Pit::WriteControl(uint8_t value, EmuTime) {
  if ((value >> 6) != 0) return;  // channels 1 and 2 and the 8254 read-back: not wired here
  const auto access = static_cast<Access>((value >> 4) & 0b11);
  if (access == Access::kLatch) return;  // a counter latch does not disturb the count
  access_ = access;
  expect_high_ = access == Access::kHigh;
  next_edge_ = kNever;
}

void Pit::WriteChannel0(uint8_t value, EmuTime now) {
  switch (access_) {
    case Access::kLow:
      divisor_ = value;
      Start(now);
      break;
    case Access::kHigh:
      divisor_ = static_cast<uint16_t>(value << 8);
      Start(now);
      break;
    case Access::kLowHigh:
    case Access::kLatch:
      if (!expect_high_) {
        divisor_ = static_cast<uint16_t>((divisor_ & 0xFF00) | value);
        expect_high_ = true;
      } else {
        divisor_ = static_cast<uint16_t>((divisor_ & 0x00FF) | value << 8);
        expect_high_ = false;
        Start(now);
      }
      break;
  }
}

void Pit::Start(EmuTime now) {
  start_ = now;
  edges_taken_ = 0;
  next_edge_ = EdgeTime(1);
}

void Pit::EdgeTaken() {
  ++edges_taken_;
  next_edge_ = EdgeTime(edges_taken_ + 1);
}

// The k-th output edge since the divisor was loaded.
EmuTime Pit::EdgeTime(uint64_t k) const {
  return start_ + MulDivCeil(k * Period(), kNsPerSecond, kInputClockHz);
}

}  // namespace platform
