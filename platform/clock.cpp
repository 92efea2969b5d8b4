#include "platform/clock.h"

namespace platform {

EmuClock::EmuClock(ClockKind kind) : kind_(kind), power_on_(std::chrono::steady_clock::now()) {}

EmuTime EmuClock::Now() const {
  if (kind_ == ClockKind::kVirtual) return now_;
  const auto elapsed = std::chrono::steady_clock::now() - power_on_;
  return static_cast<EmuTime>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
}

void EmuClock::WaitUntil(EmuTime time, HostInbox& inbox) {
  ++waits_;
  if (kind_ == ClockKind::kVirtual) {
    if (time != kNever && time > now_) now_ = time;
    return;
  }
  if (time == kNever) time = Now() + kNsPerSecond;  // nothing scheduled: look again later
  inbox.WaitUntil(power_on_ + std::chrono::nanoseconds(time));
}

}  // namespace platform
