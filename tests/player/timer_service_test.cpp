// The timer service: the PIT programming, the handler's decision on every interrupt, and the
// system clock's 18.2 Hz kept while the tune is ticked at 50 Hz.
#include <gtest/gtest.h>

#include "tests/player/player_rig.h"

namespace player_test {
namespace {

struct PortWrite {
  uint16_t port;
  uint8_t value;
  bool operator==(const PortWrite&) const = default;
};

// A 50 Hz tune programs the PIT for 50 Hz (SetTimerRate); a slow-timer tune after it puts the
// default rate back (RestoreTimerRate) and leaves the divisor and the accumulator as they were.
TEST(TimerService, SetAndRestoreTimerRate) {
  const Bytes fast = TuneBuilder().Flags(0x01).Build();
  const Bytes slow = TuneBuilder().Flags(0x41).Build();
  PlayerRig rig;
  std::vector<PortWrite> pit;
  rig.machine.OnPortWrite([&](uint16_t port, uint8_t value, platform::EmuTime) {
    if (port == 0x40 || port == 0x43) pit.push_back({port, value});
  });
  rig.Run([&] {
    rig.player.InstallPlayer();
    EXPECT_EQ(rig.player.Timer().TimerDivisor, 0);  // before the first SetTimerRate
    ASSERT_EQ(rig.player.PlayTune(fast), player::kTunePlays);
    EXPECT_EQ(pit, (std::vector<PortWrite>{{0x43, 0x36}, {0x40, 0x35}, {0x40, 0x5D}}));
    EXPECT_EQ(rig.player.Timer().TimerDivisor, 23'861);  // 1,193,080 div 50
    EXPECT_EQ(rig.player.Timer().TickAccumulator, 0);
    EXPECT_EQ(rig.machine.PitDivisor(), 23'861);

    rig.machine.Delay(100);  // a few interrupts move the accumulator
    const uint16_t accumulator = rig.player.Timer().TickAccumulator;
    EXPECT_NE(accumulator, 0);
    pit.clear();
    // IRQ 0 masked at the interrupt controller: no interrupt moves the accumulator meanwhile.
    const uint8_t mask = rig.machine.In(0x21);
    rig.machine.Out(0x21, mask | 0x01);
    ASSERT_EQ(rig.player.PlayTune(slow), player::kTunePlays);
    EXPECT_EQ(pit, (std::vector<PortWrite>{{0x43, 0x36}, {0x40, 0x00}, {0x40, 0x00}}));
    EXPECT_EQ(rig.player.Timer().TimerDivisor, 23'861);
    EXPECT_EQ(rig.player.Timer().TickAccumulator, accumulator);
    EXPECT_EQ(rig.machine.PitDivisor(), 0);
    rig.machine.Out(0x21, mask);
  });
}

// What became of one interrupt.
struct InterruptFate {
  bool ticked = false;
  bool handed_over = false;  // the previous handler ran
  bool own_eoi = false;      // the player wrote the EOI itself
};

// Puts a probe in front of the player's handler and one behind it (as the previous handler,
// chained to the BIOS), so that every interrupt's fate can be seen.
class InterruptProbe {
 public:
  explicit InterruptProbe(PlayerRig& rig) : rig_(rig) {
    rig.machine.OnPortWrite([this](uint16_t port, uint8_t value, platform::EmuTime) {
      if (in_interrupt_ && !in_previous_ && port == 0x20 && value == 0x20) current_.own_eoi = true;
    });
  }

  // Inside Run, before InstallPlayer: the previous handler becomes a probe chained to the BIOS.
  void HookBeforeInstall() {
    bios_ = ReadVector();
    previous_ = rig_.machine.RegisterRoutine([this] {
      current_.handed_over = true;
      in_previous_ = true;
      rig_.machine.Call(bios_);
      in_previous_ = false;
    });
    WriteVector(previous_);
  }
  // Inside Run, after InstallPlayer: a probe in front of TimerHandler.
  void HookAfterInstall() {
    const platform::CodeAddress handler = ReadVector();
    WriteVector(rig_.machine.RegisterRoutine([this, handler] {
      current_ = {};
      in_interrupt_ = true;
      const uint64_t before = rig_.player.TicksFinished();
      rig_.machine.Call(handler);
      current_.ticked = rig_.player.TicksFinished() != before;
      in_interrupt_ = false;
      fates.push_back(current_);
    }));
  }

  std::vector<InterruptFate> fates;

 private:
  platform::CodeAddress ReadVector() {
    auto v = rig_.machine.Memory(0, 0x20, 4);
    return {static_cast<uint16_t>(v[0] | v[1] << 8), static_cast<uint16_t>(v[2] | v[3] << 8)};
  }
  void WriteVector(platform::CodeAddress a) {
    auto v = rig_.machine.Memory(0, 0x20, 4);
    v[0] = a.offset & 0xFF;
    v[1] = a.offset >> 8;
    v[2] = a.segment & 0xFF;
    v[3] = a.segment >> 8;
  }

  PlayerRig& rig_;
  platform::CodeAddress bios_, previous_;
  InterruptFate current_;
  bool in_interrupt_ = false;
  bool in_previous_ = false;
};

const Bytes kFastTune = TuneBuilder().Flags(0x01).Build();
const Bytes kSlowTune = TuneBuilder().Flags(0x41).Build();

// Interrupts 3, 6, 9, 11, 14, 17, 20, 22, ... after SetTimerRate(50) wrap the accumulator:
// floor(n x 23,861 / 65,536) of the first n have.
bool Wraps(uint64_t n) {
  return n * 23'861 / 65'536 != (n - 1) * 23'861 / 65'536;
}

TEST(TimerService, DecisionForEveryInterrupt) {
  struct Case {
    const char* name;
    bool keep_fast_slow;  // a fast tune, then a slow one with KeepFastTimer
    bool slow;            // a slow tune only
    bool paused;
  } cases[] = {
      {"default rate", false, true, false},
      {"fast tune", false, false, false},
      {"slow tune on the fast timer", true, false, false},
      {"fast tune, paused", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerRig rig;
    InterruptProbe probe(rig);
    rig.Run([&] {
      probe.HookBeforeInstall();
      rig.player.InstallPlayer();
      probe.HookAfterInstall();
      ASSERT_EQ(rig.player.PlayTune(c.slow ? kSlowTune : kFastTune), player::kTunePlays);
      if (c.keep_fast_slow) {
        rig.player.KeepFastTimer = true;
        ASSERT_EQ(rig.player.PlayTune(kSlowTune), player::kTunePlays);
        EXPECT_EQ(rig.machine.PitDivisor(), 23'861);
      }
      rig.player.PlayerPaused = c.paused;
      probe.fates.clear();
      rig.machine.Delay(2'000);
      rig.player.StopTune();
    });
    ASSERT_GT(probe.fates.size(), 30u);
    for (size_t i = 0; i < probe.fates.size(); ++i) {
      SCOPED_TRACE(i);
      const InterruptFate& f = probe.fates[i];
      EXPECT_NE(f.handed_over, f.own_eoi);  // acknowledged exactly once
      if (c.slow) {
        EXPECT_TRUE(f.handed_over);
        EXPECT_TRUE(f.ticked);
      } else if (c.keep_fast_slow) {
        EXPECT_EQ(f.ticked, f.handed_over);
      } else {
        EXPECT_EQ(f.ticked, !c.paused);
      }
    }
    if (!c.slow && !c.keep_fast_slow) {
      // Counting from the first interrupt after SetTimerRate (the probe was cleared then, and
      // no interrupt came between the rate change and the probe's reset).
      std::vector<int> handed_over;
      for (size_t i = 0; i < probe.fates.size(); ++i) {
        EXPECT_EQ(probe.fates[i].handed_over, Wraps(i + 1)) << i + 1;
        if (probe.fates[i].handed_over && handed_over.size() < 8) handed_over.push_back(i + 1);
      }
      EXPECT_EQ(handed_over, (std::vector<int>{3, 6, 9, 11, 14, 17, 20, 22}));
    }
  }
}

TEST(TimerService, TheAccumulatorStaysZeroBeforeTheFirstRateChange) {
  PlayerRig rig;
  rig.Run([&] {
    rig.player.InstallPlayer();
    ASSERT_EQ(rig.player.PlayTune(kSlowTune), player::kTunePlays);
    rig.machine.Delay(1'000);
    EXPECT_GT(rig.player.TicksBegun(), 15u);
    EXPECT_EQ(rig.player.Timer().TickAccumulator, 0);
  });
}

// Over a minute of emulated time the system clock keeps 18.2 ticks a second whatever the
// tune's rate, and the tune is ticked at its own.
TEST(TimerService, SystemClockKeepsItsRateOverAMinute) {
  struct Case {
    const char* name;
    const Bytes* tune;
    double ticks_per_second;
  } cases[] = {
      {"50 Hz tune", &kFastTune, 1'193'182.0 / 23'861},
      {"slow-timer tune", &kSlowTune, 1'193'182.0 / 65'536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerRig rig;
    rig.Run([&] {
      rig.player.InstallPlayer();
      ASSERT_EQ(rig.player.PlayTune(*c.tune), player::kTunePlays);
      const uint32_t clock_before = rig.machine.BiosTickCount();
      const uint64_t ticks_before = rig.player.TicksBegun();
      rig.machine.Delay(60'000);
      const double bios_expected = 60 * 1'193'182.0 / 65'536;  // 1,092.4
      EXPECT_NEAR(rig.machine.BiosTickCount() - clock_before, bios_expected, 1.0);
      EXPECT_NEAR(static_cast<double>(rig.player.TicksBegun() - ticks_before),
                  60 * c.ticks_per_second, 1.0);
    });
  }
}

}  // namespace
}  // namespace player_test
