// The timer interrupt: PIT divisor to IRQ rate, the PIC's request latch and EOI, delivery at
// safe points with the interrupt flag, handing on to the BIOS handler, the tick count.
#include <gtest/gtest.h>

#include <vector>

#include "platform/machine.h"
#include "tests/platform/pc_helpers.h"

namespace platform {
namespace {

using testing::GetVector;
using testing::SetPitDivisor;
using testing::SetVector;

// Installs `handler` in vector 8; it is called with the handler it replaced.
void Hook(Machine& m, std::function<void(CodeAddress previous)> handler) {
  const CodeAddress previous = GetVector(m, 8);
  m.DisableInterrupts();
  SetVector(m, 8, m.RegisterRoutine([previous, handler] { handler(previous); }));
  m.EnableInterrupts();
}

TEST(Pit, DivisorGivesTheInterruptRate) {
  struct Case {
    uint16_t divisor;
    double hz;
  };
  // 1,193,182 Hz input: 0 counts as 65,536.
  const Case cases[] = {{0, 18.2065}, {23'861, 50.0055}, {11'932, 99.9985}, {1'193, 1000.153}};
  for (const Case& c : cases) {
    Machine m;
    std::vector<EmuTime> times;
    m.Run([&] {
      Hook(m, [&](CodeAddress previous) {
        times.push_back(m.Now());
        m.Call(previous);
      });
      SetPitDivisor(m, c.divisor);
      m.Delay(2'000);
    });
    ASSERT_GT(times.size(), 30u) << c.divisor;
    const double period_ns = double(times.back() - times[1]) / double(times.size() - 2);
    EXPECT_NEAR(1e9 / period_ns, c.hz, c.hz * 2e-5) << c.divisor;
    EXPECT_EQ(m.PitDivisor(), c.divisor);
  }
}

TEST(Pit, TheNewDivisorCountsFromItsHighByteWithoutDrift) {
  Machine m;
  std::vector<EmuTime> times;
  EmuTime loaded = 0;
  m.Run([&] {
    Hook(m, [&](CodeAddress) {
      times.push_back(m.Now());
      m.Out(0x20, 0x20);
    });
    m.Out(0x43, 0x36);
    m.Out(0x40, 0x35);
    m.Out(0x40, 0x5D);  // 23,861
    loaded = m.Now();
    m.Delay(60'000);  // 3,000 interrupts
  });
  ASSERT_GE(times.size(), 3000u);
  // Interrupt k lies exactly k x 23,861 input clocks after the high byte (rounded up to a
  // nanosecond); waits jump straight to it.
  for (uint64_t k : {1u, 2u, 1000u, 3000u}) {
    const EmuTime expected = loaded + (k * 23'861 * 1'000'000'000 + 1'193'181) / 1'193'182;
    EXPECT_EQ(times[k - 1], expected) << k;
  }
}

TEST(Pit, AControlWordStopsTheCountUntilTheDivisorIsComplete) {
  Machine m;
  int calls = 0;
  m.Run([&] {
    Hook(m, [&](CodeAddress) {
      ++calls;
      m.Out(0x20, 0x20);
    });
    m.Out(0x43, 0x36);
    m.Out(0x40, 0x00);  // low byte only: still stopped
    m.Delay(200);
    EXPECT_EQ(calls, 0);
    m.Out(0x40, 0x00);  // high byte: 65,536 counts from now
    m.Delay(54);
    EXPECT_EQ(calls, 0);
    m.Delay(1);
    EXPECT_EQ(calls, 1);
    m.Out(0x43, 0x76);  // channel 1: not wired to IRQ 0, changes nothing here
    m.Delay(55);
    EXPECT_EQ(calls, 2);
  });
}

TEST(Pic, Irq0IsHeldBackUntilTheEndOfInterrupt) {
  Machine m;
  int calls = 0;
  m.Run([&] {
    Hook(m, [&](CodeAddress) { ++calls; });  // never acknowledges
    m.Delay(1'000);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(m.InterruptsDelivered(), 1u);
    m.Out(0x20, 0x20);  // the main line's EOI releases the latched request at once
    m.In(0x21);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(m.EndOfInterrupts(), 1u);
  });
}

TEST(Pic, OneRequestIsLatchedAndFurtherEdgesAreLost) {
  Machine m;
  int calls = 0;
  m.Run([&] {
    Hook(m, [&](CodeAddress) {
      ++calls;
      m.Out(0x20, 0x20);
    });
    m.DisableInterrupts();
    m.Delay(1'000);  // about 18 edges while the flag is clear
    EXPECT_EQ(calls, 0);
    m.EnableInterrupts();
    EXPECT_EQ(calls, 1);
    m.In(0x21);
    EXPECT_EQ(calls, 1);
  });
}

TEST(Pic, MaskBitKeepsIrq0Back) {
  Machine m;
  int calls = 0;
  m.Run([&] {
    Hook(m, [&](CodeAddress) {
      ++calls;
      m.Out(0x20, 0x20);
    });
    m.Out(0x21, 0x01);
    m.Delay(500);
    EXPECT_EQ(calls, 0);
    m.Out(0x21, 0x00);
    m.In(0x21);
    EXPECT_EQ(calls, 1);
  });
}

TEST(Interrupts, DeliveredOnlyAtSafePointsWithTheFlagClearAndNeverReentered) {
  Machine m;
  int depth = 0;
  int max_depth = 0;
  bool flag_in_handler = true;
  bool saw_in_interrupt = false;
  m.Run([&] {
    Hook(m, [&](CodeAddress) {
      ++depth;
      max_depth = std::max(max_depth, depth);
      flag_in_handler = m.InterruptsEnabled();
      saw_in_interrupt = m.InInterrupt();
      m.RaiseIrq0();  // a request during the handler must wait for the EOI and the return
      for (int i = 0; i < 10; ++i) m.In(0x388);
      m.Out(0x20, 0x20);
      m.In(0x388);
      --depth;
    });
    m.RaiseIrq0();
    const uint64_t before = m.InterruptsDelivered();
    m.Memory(0xA000, 0, 1)[0] = 1;  // memory is not a safe point
    EXPECT_EQ(m.InterruptsDelivered(), before);
    m.In(0x3DA);
    EXPECT_EQ(m.InterruptsDelivered(), before + 1);
    EXPECT_TRUE(m.InterruptsEnabled());  // restored by the return from the interrupt
    m.In(0x3DA);                         // the request raised inside the handler
    EXPECT_EQ(m.InterruptsDelivered(), before + 2);
  });
  EXPECT_EQ(max_depth, 1);
  EXPECT_FALSE(flag_in_handler);
  EXPECT_TRUE(saw_in_interrupt);
  EXPECT_FALSE(m.InInterrupt());
}

TEST(Interrupts, SafePointStressKeepsTheHandlerAtomic) {
  // A request at every safe point: the handler still never nests and the main line never
  // sees a half-done update of the state they share.
  Machine m;
  m.OnSafePoint([&] { m.RaiseIrq0(); });
  uint32_t a = 0, b = 0;
  int handlers = 0;
  bool torn = false;
  m.Run([&] {
    Hook(m, [&](CodeAddress) {
      ++handlers;
      ++a;
      m.In(0x388);  // a safe point inside the handler
      ++b;
      m.Out(0x20, 0x20);
    });
    for (int i = 0; i < 2'000; ++i) {
      m.In(0x3C8);
      if (a != b) torn = true;
    }
  });
  EXPECT_FALSE(torn);
  EXPECT_GE(handlers, 1'000);
}

TEST(BiosTimer, HookThatHandsOnKeepsTheTickCountAt18Hz) {
  // The player's two ways of running: every interrupt handed on at the default rate, or at
  // 50 Hz handed on once per 65,536 input clocks and acknowledged itself otherwise.
  for (const bool fast : {false, true}) {
    Machine m;
    uint32_t ticks_before = 0;
    int own_eois = 0;
    m.Run([&] {
      const uint16_t divisor = fast ? 23'861 : 0;
      uint16_t accumulator = 0;
      const CodeAddress previous = GetVector(m, 8);
      m.DisableInterrupts();
      SetVector(m, 8, m.RegisterRoutine([&, previous, divisor] {
        accumulator = static_cast<uint16_t>(accumulator + divisor);
        if (!fast || accumulator < divisor) {
          m.Call(previous);
        } else {
          ++own_eois;
          m.Out(0x20, 0x20);
        }
      }));
      if (fast) SetPitDivisor(m, divisor);
      ticks_before = m.BiosTickCount();
      m.EnableInterrupts();
      m.Delay(10'000);
    });
    const double rate = (m.BiosTickCount() - ticks_before) / 10.0;
    EXPECT_NEAR(rate, 18.2065, 0.11) << (fast ? "50 Hz" : "default rate");
    EXPECT_EQ(m.InterruptsDelivered(), m.EndOfInterrupts());
    EXPECT_EQ(own_eois > 0, fast);
  }
}

TEST(BiosTimer, TickCountStartsAtTheTimeOfDayAndRollsOverAtMidnight) {
  struct Case {
    uint32_t start_ms;
    uint32_t ticks;
  };
  const Case cases[] = {{0, 0}, {12 * 3'600'000, 786'520}, {86'399'999, 0x1800AF}};
  for (const Case& c : cases) {
    MachineConfig config;
    config.start_time_of_day_ms = c.start_ms;
    Machine m(config);
    EXPECT_EQ(m.BiosTickCount(), c.ticks) << c.start_ms;
  }
  MachineConfig late;
  late.start_time_of_day_ms = 86'399'999;
  Machine m(late);
  m.Run([&] { m.Delay(60); });  // one tick
  EXPECT_EQ(m.BiosTickCount(), 0u);
  EXPECT_EQ(m.Memory(0x40, 0x70, 1)[0], 1);
}

TEST(InterruptsDeathTest, AVectorThatNamesNoRoutineIsAMachineFault) {
  Machine m;
  EXPECT_DEATH(m.Run([&] {
    SetVector(m, 8, {0x1234, 0x5678});
    m.Delay(100);
  }),
               "5678:1234, which names no routine");
}

}  // namespace
}  // namespace platform
