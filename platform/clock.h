// The machine's two clocks behind one interface.
//
// Virtual clock (tests, capture): emulated time is a counter. Every port access costs
// kPortAccessNs; the program's own code costs nothing; a wait jumps straight to the time it
// waits for. The same program with the same inputs therefore sees the same times, bit for bit.
//
// Real clock (the front ends): emulated time is the host's steady clock since power-on. Port
// accesses cost nothing extra; a wait sleeps on the host inbox until the time it waits for or
// until a front end posts input, so a program polling the retrace bit costs almost no CPU.
#pragma once

#include <chrono>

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
    if (kind_ == ClockKind::kVirtual) now_ += kPortAccessNs;
  }
  // Virtual: time jumps to `time` (never backwards). Real: sleeps until `time` or until
  // `inbox` receives input.
  void WaitUntil(EmuTime time, HostInbox& inbox);
  uint64_t Waits() const { return waits_; }  // WaitUntil calls so far

 private:
  ClockKind kind_;
  EmuTime now_ = 0;  // virtual clock
  uint64_t waits_ = 0;
  std::chrono::steady_clock::time_point power_on_;
};

}  // namespace platform
