#include "platform/clock.h"

#include <algorithm>

namespace platform {

EmuClock::EmuClock(ClockKind kind) : kind_(kind), power_on_(std::chrono::steady_clock::now()) {}

EmuTime EmuClock::HostElapsed() const {
  const auto elapsed = std::chrono::steady_clock::now() - power_on_;
  return static_cast<EmuTime>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
}

EmuTime EmuClock::Now() const {
  if (Counting()) return counter_.load();
  return static_cast<EmuTime>(static_cast<int64_t>(HostElapsed()) + skipped_.load());
}

void EmuClock::WaitUntil(EmuTime time, HostInbox& inbox) {
  ++waits_;
  if (Counting()) {
    if (time != kNever && time > counter_.load(std::memory_order_relaxed)) {
      counter_.store(time, std::memory_order_relaxed);
    }
    return;
  }
  if (time == kNever) time = Now() + kNsPerSecond;  // nothing scheduled: look again later
  const int64_t host_time = static_cast<int64_t>(time) - skipped_.load(std::memory_order_relaxed);
  inbox.WaitUntil(power_on_ + std::chrono::nanoseconds(std::max<int64_t>(host_time, 0)));
}

void EmuClock::BeginFastForward() {
  if (kind_ != ClockKind::kReal || FastForwarding()) return;
  // The counter first, then the switch: a reader on another thread sees either the host's time
  // or the counter, never a counter that is not yet set.
  counter_.store(Now());
  fast_forward_.store(true);
}

void EmuClock::EndFastForward() {
  if (kind_ != ClockKind::kReal || !FastForwarding()) return;
  // Anchored again so that time goes on from the counter, and the switch last: a reader that
  // sees it off sees the new anchor. Should the fast-forward have taken longer on the host than
  // the time it covered, time goes on from the host's instead, which is later: never back.
  const EmuTime reached = counter_.load();
  skipped_.store(std::max<int64_t>(
      static_cast<int64_t>(reached) - static_cast<int64_t>(HostElapsed()), skipped_.load()));
  fast_forward_.store(false);
}

}  // namespace platform
