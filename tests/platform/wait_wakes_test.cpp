// What ends a wait early: the timer's edges always; a retrace start only when a retrace observer
// is registered; each retrace edge, start and end, only for a program polling port 3DAh. Counted
// on the virtual clock, where each wait is one jump, over one second of a Delay or of a poll.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/machine.h"
#include "platform/vga_timing.h"

namespace platform {
namespace {

// Retrace edges (starts, and with `ends` also ends) in (from, to].
uint64_t RetraceEdgesIn(EmuTime from, EmuTime to, bool ends) {
  uint64_t count = 0;
  for (EmuTime t = VgaTiming::NextEdgeAfter(from); t <= to; t = VgaTiming::NextEdgeAfter(t)) {
    if (ends || VgaTiming::InRetrace(t)) ++count;
  }
  return count;
}

struct Case {
  const char* name;
  bool observer;  // a retrace observer is registered
  bool poll;      // the program polls 3DAh rather than calling Delay
};

TEST(WaitWakesTest, AWaitStopsOnlyForWhatIsWatched) {
  for (const Case& c : {Case{"delay", false, false}, Case{"delay, observer", true, false},
                        Case{"poll", false, true}, Case{"poll, observer", true, true}}) {
    SCOPED_TRACE(c.name);
    Machine m;
    uint64_t refreshes = 0;
    if (c.observer) m.OnRetraceStart([&](uint64_t) { ++refreshes; });
    EmuTime from = 0;
    EmuTime to = 0;
    uint64_t waits = 0;
    uint64_t ticks = 0;
    m.Run([&] {
      m.Delay(5);  // off power-on's retrace
      from = m.Now();
      const uint64_t waits_before = m.Waits();
      const uint64_t ticks_before = m.InterruptsDelivered();
      if (c.poll) {
        while (m.Now() < from + kNsPerSecond) m.In(0x3DA);
      } else {
        m.Delay(1000);
      }
      to = m.Now();
      waits = m.Waits() - waits_before;
      ticks = m.InterruptsDelivered() - ticks_before;
    });
    ASSERT_EQ(ticks, 18u);  // the BIOS's 18.2 Hz
    if (c.poll) {
      // One wait per edge or tick; the one that ends the second may fall on none of them.
      const uint64_t edges = ticks + RetraceEdgesIn(from, to, true);
      EXPECT_GE(waits, edges);
      EXPECT_LE(waits, edges + 1);
    } else {
      // The end of the Delay is a wait of its own.
      const uint64_t starts = c.observer ? RetraceEdgesIn(from, to, false) : 0;
      EXPECT_EQ(waits, ticks + starts + 1);
    }
    if (c.observer) {
      EXPECT_EQ(refreshes, 1 + RetraceEdgesIn(0, to, false));  // refresh 1 at power-on
    }
  }
}

// Idle work comes before real-clock sleeps with time to spare, each with the time left to the
// wait's end; never for short sleeps, never where waits jump (the virtual clock, a fast-forward).
TEST(WaitWakesTest, IdleWorkComesOnlyBeforeSleepsWithTimeToSpare) {
  struct Seen {
    int calls = 0;
    EmuTime least_left = kNever;
    EmuTime most_left = 0;
    EmuTime latest_end = 0;  // when the call's wait was to end, by its time left
  };
  const auto run = [](ClockKind kind, const std::function<void(Machine&)>& main) {
    MachineConfig config;
    config.clock = kind;
    Machine m(config);
    Seen seen;
    m.OnIdle([&](EmuTime left) {
      ++seen.calls;
      seen.least_left = std::min(seen.least_left, left);
      seen.most_left = std::max(seen.most_left, left);
      seen.latest_end = std::max(seen.latest_end, m.Now() + left);
    });
    m.Run([&] { main(m); });
    return seen;
  };

  EmuTime delay_end = 0;
  const Seen sleeping = run(ClockKind::kReal, [&](Machine& m) {
    m.Delay(60);
    delay_end = m.Now();
  });
  EXPECT_GE(sleeping.calls, 1);
  EXPECT_GE(sleeping.least_left, Machine::kIdleWorkLeadNs);
  EXPECT_LE(sleeping.most_left, 60 * kNsPerMs);
  EXPECT_LE(sleeping.latest_end, delay_end);

  const Seen short_sleeps = run(ClockKind::kReal, [](Machine& m) {
    for (int i = 0; i < 20; ++i) m.Delay(1);
  });
  EXPECT_EQ(short_sleeps.calls, 0);

  EXPECT_EQ(run(ClockKind::kVirtual, [](Machine& m) { m.Delay(60); }).calls, 0);
  EXPECT_EQ(run(ClockKind::kReal,
                [](Machine& m) {
                  const EmuTime end = m.Now() + 60 * kNsPerMs;
                  m.FastForward([&] { return m.Now() >= end; });
                })
                .calls,
            0);
}

}  // namespace
}  // namespace platform
