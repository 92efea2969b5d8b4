// Fast-forward on the real clock: the timer's interrupts, the BIOS's tick count, a handler's
// chip writes and the retraces come at exactly the emulated times the virtual clock gives them,
// and time goes on from there afterwards, never back, also as another thread reads the clock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/machine.h"
#include "platform/vga_timing.h"
#include "tests/platform/pc_helpers.h"

namespace platform {
namespace {

using testing::InstallFiftyHertzTimer;

constexpr uint64_t kTicks = 150;  // 3 s at 50 Hz

struct Recorded {
  // Each write to the chip: register, value, time.
  std::vector<std::tuple<uint8_t, uint8_t, EmuTime>> writes;
  size_t writes_before = 0;  // how many came before the fast-forward (the real clock's own)
  uint32_t bios_ticks = 0;
  uint64_t interrupts = 0;
  EmuTime latest_retrace_lateness = 0;
  uint64_t refreshes_missed = 0;
  EmuTime reached = 0;  // where the fast-forward got to
  EmuTime after = 0;    // Now() right after it
  EmuTime after_delay = 0;
};

// A 50 Hz handler that writes the chip and hands the BIOS its 18.2 Hz share, then kTicks of it:
// played with Delay(1) on the virtual clock, or fast-forwarded on the real one.
Recorded Record(ClockKind kind) {
  MachineConfig config;
  config.clock = kind;
  Machine m(config);
  Recorded r;
  // Up to the end of the ticks: the real clock's Delay after them may take one more tick when a
  // busy host wakes it late.
  bool recording = true;
  m.OnOplWrite([&](uint8_t reg, uint8_t value, EmuTime time) {
    if (recording) r.writes.emplace_back(reg, value, time);
  });
  uint64_t last_refresh = 0;
  // The lateness counts for the retraces due while the clock is the virtual one's or
  // fast-forwarding: on the real clock before and after, the host's own sleeps may wake late.
  bool timed = kind == ClockKind::kVirtual;
  EmuTime timed_from = 0;
  m.OnRetraceStart([&](uint64_t refresh) {
    if (last_refresh != 0 && refresh != last_refresh + 1) ++r.refreshes_missed;
    last_refresh = refresh;
    const EmuTime due = VgaTiming::RetraceStart(refresh);
    if (timed && due >= timed_from) {
      r.latest_retrace_lateness = std::max(r.latest_retrace_lateness, m.Now() - due);
    }
  });
  uint64_t ticks = 0;
  m.Run([&] {
    InstallFiftyHertzTimer(m, [&] {
      ++ticks;
      m.Out(0x388, 0xA0 + ticks % 9);
      m.Out(0x389, static_cast<uint8_t>(ticks));
    });
    const uint32_t bios_before = m.BiosTickCount();
    const uint64_t interrupts_before = m.InterruptsDelivered();
    if (kind == ClockKind::kVirtual) {
      while (ticks < kTicks) m.Delay(1);
    } else {
      r.writes_before = r.writes.size();
      timed_from = m.Now();
      timed = true;
      m.FastForward([&] {
        r.reached = m.Now();
        return ticks >= kTicks;
      });
      timed = false;
    }
    recording = false;
    r.bios_ticks = m.BiosTickCount() - bios_before;
    r.interrupts = m.InterruptsDelivered() - interrupts_before;
    r.after = m.Now();
    m.Delay(5);
    r.after_delay = m.Now();
  });
  return r;
}

TEST(FastForward, TheRealClockRunsOnAsTheVirtualOneDoes) {
  const Recorded played = Record(ClockKind::kVirtual);
  const Recorded forwarded = Record(ClockKind::kReal);
  ASSERT_EQ(forwarded.writes.size(), played.writes.size());
  // The timer's edges count from the divisor's load, whenever that was: the writes made while
  // fast-forwarding lie as far apart as the virtual clock's.
  const size_t first = forwarded.writes_before;
  ASSERT_LT(first, played.writes.size());
  for (size_t i = 0; i < played.writes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::get<0>(forwarded.writes[i]), std::get<0>(played.writes[i]));
    EXPECT_EQ(std::get<1>(forwarded.writes[i]), std::get<1>(played.writes[i]));
    if (i >= first) {
      EXPECT_EQ(std::get<2>(forwarded.writes[i]) - std::get<2>(forwarded.writes[first]),
                std::get<2>(played.writes[i]) - std::get<2>(played.writes[first]));
    }
  }
  EXPECT_EQ(forwarded.bios_ticks, played.bios_ticks);
  EXPECT_GE(played.bios_ticks, 54u);
  EXPECT_EQ(forwarded.interrupts, played.interrupts);
  // The retraces, seen by an observer at their own time (a handler's few 1 us port accesses at most
  // between), none left out.
  EXPECT_EQ(forwarded.refreshes_missed, 0u);
  EXPECT_LE(forwarded.latest_retrace_lateness, EmuTime{10'000});
  // Time goes on from where the fast-forward got to.
  EXPECT_GE(forwarded.after, forwarded.reached);
  EXPECT_GE(forwarded.after_delay, forwarded.after + 5 * kNsPerMs);
}

TEST(FastForward, AnotherThreadReadsTheClockAsItJumps) {
  MachineConfig config;
  config.clock = ClockKind::kReal;
  Machine m(config);
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> reads{0};
  EmuTime last_read = 0;
  std::thread reader([&] {
    while (!stop.load()) {
      last_read = m.Now();
      reads.fetch_add(1);
    }
  });
  EmuTime reached = 0;
  m.Run([&] {
    const EmuTime from = m.Now();
    // Long enough for the reader to see it under way.
    m.FastForward([&] { return reads.load() > 1000 && m.Now() >= from + 20 * kNsPerSecond; });
    reached = m.Now();
  });
  stop.store(true);
  reader.join();
  EXPECT_GE(reached, EmuTime{20} * kNsPerSecond);
  EXPECT_LE(last_read, m.Now());
}

}  // namespace
}  // namespace platform
