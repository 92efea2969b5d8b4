// The machine's two clocks behind one interface.
//
// Virtual clock (tests, capture): emulated time is a counter. Every port access costs
// kPortAccessNs; the program's own code costs nothing; a wait jumps straight to the time it
// waits for. The same program with the same inputs therefore sees the same times, bit for bit.
//
// Real clock (the front ends): emulated time is the host's steady clock since power-on, plus
// whatever fast-forwards have skipped. Port accesses cost nothing extra; a wait sleeps on the
// host inbox until the time it waits for or until a front end posts input, so a program polling
// the retrace bit costs almost no CPU.
//
// Fast-forward (the real clock only; tuneplay's seek): while it is on, the real clock behaves as
// the virtual one does, from the time it began: port accesses cost kPortAccessNs, a wait jumps to
// the time it waits for without sleeping, so every event happens at its own emulated time, only
// sooner on the host. When it ends the clock is anchored again to the host's clock: emulated time
// goes on from where the fast-forward left it, now ahead of the host's time since power-on by the
// span skipped. It never goes backwards.
//
// Now() may be read from any thread (the audio thread); everything else is the program thread's.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/emu_time.h"
#include "platform/host_inbox.h"
#include "platform/machine.h"

namespace platform {

class EmuClock {
 public:
  static constexpr EmuTime kPortAccessNs = 1'000;

  explicit EmuClock(ClockKind kind);

  ClockKind Kind() const { return kind_; }
  EmuTime Now() const;
  void ChargePortAccess() {
    // Relaxed: a plain store on the hot path; readers on other threads need no ordering with it.
    if (Counting()) {
      counter_.store(counter_.load(std::memory_order_relaxed) + kPortAccessNs,
                     std::memory_order_relaxed);
    }
  }
  // Virtual, or fast-forwarding: time jumps to `time` (never backwards). Real: sleeps until
  // `time` or until `inbox` receives input.
  void WaitUntil(EmuTime time, HostInbox& inbox);
  uint64_t Waits() const { return waits_; }  // WaitUntil calls so far

  // Real clock: starts and ends a fast-forward (nothing on the virtual clock, which is always
  // this fast).
  void BeginFastForward();
  void EndFastForward();
  bool FastForwarding() const { return fast_forward_.load(); }
  // A wait sleeps on the host (the real clock, not fast-forwarding) rather than jumping.
  bool Sleeps() const { return !Counting(); }

 private:
  // Time is the counter: the virtual clock, or a fast-forward.
  bool Counting() const { return kind_ == ClockKind::kVirtual || FastForwarding(); }
  EmuTime HostElapsed() const;  // the host's steady clock since power-on, in ns

  ClockKind kind_;
  std::chrono::steady_clock::time_point power_on_;
  uint64_t waits_ = 0;
  // Written by the program thread only; atomic for Now() on other threads.
  std::atomic<bool> fast_forward_{false};
  std::atomic<EmuTime> counter_{0};  // the virtual clock; the real one while fast-forwarding
  std::atomic<int64_t> skipped_{0};  // real clock: emulated time less the host's since power-on
};

}  // namespace platform
