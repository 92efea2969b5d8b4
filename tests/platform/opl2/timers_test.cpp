// The one timer and status model, in the chip's time base (4 samples to an 80 us step) and the
// machine's (80,000 ns): every scenario is written in timer 1 steps and run in both.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/opl2/opl2_timers.h"

namespace {

using platform::Opl2Timers;

constexpr uint8_t kTimer1Preset = 0x02;
constexpr uint8_t kTimer2Preset = 0x03;
constexpr uint8_t kControl = 0x04;

class Opl2TimersModel : public testing::TestWithParam<uint64_t> {
 protected:
  // Time in timer 1 steps, in the base under test.
  uint64_t Steps(uint64_t steps) const { return steps * GetParam(); }
  Opl2Timers timers_{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(TimeBases, Opl2TimersModel, testing::Values(4, 80'000),
                         [](const auto& info) {
                           return info.param == 4 ? std::string("samples")
                                                  : std::string("nanoseconds");
                         });

TEST_P(Opl2TimersModel, OverflowsRaiseTheirFlagsAtTheirPeriods) {
  struct Case {
    const char* name;
    uint8_t preset_register, preset, control;
    uint64_t steps;  // timer 1 steps from the start to the first overflow
    uint8_t status;  // from then on
  };
  const Case cases[] = {
      {"timer 1 preset FF: one step", kTimer1Preset, 0xFF, 0x01, 1, 0xC6},
      {"timer 1 preset 0: 256 steps", kTimer1Preset, 0x00, 0x01, 256, 0xC6},
      {"timer 2 counts 4 steps per count", kTimer2Preset, 0xFE, 0x02, 8, 0xA6},
      {"timer 2 masked: no flag", kTimer2Preset, 0xFF, 0x22, 4, 0x06},
      {"timer 1 not started", kTimer1Preset, 0xFF, 0x00, 1, 0x06},
  };
  for (const Case& c : cases) {
    Opl2Timers timers(GetParam());
    const uint64_t start = Steps(3) + 1;  // anywhere, not on a step boundary
    timers.Write(c.preset_register, c.preset, 0);
    timers.Write(kControl, c.control, start);
    EXPECT_EQ(timers.Status(start + Steps(c.steps) - 1), 0x06) << c.name;
    EXPECT_EQ(timers.Status(start + Steps(c.steps)), c.status) << c.name;
    EXPECT_EQ(timers.Status(start + Steps(c.steps) * 1000), c.status) << c.name;
  }
}

TEST_P(Opl2TimersModel, SettlesInOneStepHoweverLongTheWait) {
  // Preset FE: an overflow every 2 steps, 2^40 of them between the writes; a model that
  // stepped through them would not finish.
  timers_.Write(kTimer1Preset, 0xFE, 0);
  timers_.Write(kControl, 0x41, Steps(1));  // masked: counts without a flag
  const uint64_t later = Steps(1) + Steps(2) * (uint64_t{1} << 40) - 1;
  EXPECT_EQ(timers_.Timer1OverflowAfter(later), later + 1);
  EXPECT_EQ(timers_.Status(later), 0x06);
  // Unmasked (the start bit stays 1, so no reload): the overflows while it was masked raise
  // nothing, the next one does.
  timers_.Write(kControl, 0x01, later);
  EXPECT_EQ(timers_.Status(later), 0x06);
  EXPECT_EQ(timers_.Status(later + 1), 0xC6);
  EXPECT_EQ(timers_.Timer1OverflowAfter(later + 1), later + 1 + Steps(2));
}

TEST_P(Opl2TimersModel, AMaskWriteClearsThatTimersRaisedFlag) {
  struct Case {
    const char* name;
    uint8_t control;  // written after both timers have overflowed
    uint8_t status;
  };
  const Case cases[] = {
      {"mask timer 1, both running", 0x43, 0xA6},
      {"mask timer 2, both running", 0x23, 0xC6},
      {"mask both", 0x63, 0x06},
      {"mask both and stop them", 0x60, 0x06},
      {"stopped, unmasked: flags stay", 0x00, 0xE6},
  };
  for (const Case& c : cases) {
    Opl2Timers timers(GetParam());
    timers.Write(kTimer1Preset, 0xFF, 0);
    timers.Write(kTimer2Preset, 0xFF, 0);
    timers.Write(kControl, 0x03, 0);
    ASSERT_EQ(timers.Status(Steps(4)), 0xE6) << c.name;
    timers.Write(kControl, c.control, Steps(4) + 1);
    EXPECT_EQ(timers.Status(Steps(4) + 1), c.status) << c.name;
    // A masked timer stays clear; an unmasked running one goes on raising its flag.
    EXPECT_EQ(timers.Status(Steps(100)), c.status) << c.name;
  }
}

TEST_P(Opl2TimersModel, ResetClearsTheFlagsAndIgnoresTheRestOfTheWrite) {
  timers_.Write(kTimer1Preset, 0xFF, 0);
  timers_.Write(kControl, 0x01, 0);
  EXPECT_EQ(timers_.Status(Steps(1)), 0xC6);
  // Would mask timer 1 and stop it, were the reset bit not set.
  timers_.Write(kControl, 0x80 | 0x40, Steps(1));
  EXPECT_EQ(timers_.Status(Steps(1)), 0x06);
  EXPECT_EQ(timers_.Control(), 0x01);
  EXPECT_EQ(timers_.Status(Steps(2)), 0xC6);
  EXPECT_EQ(timers_.Timer1OverflowAfter(Steps(2)), Steps(3));
}

TEST_P(Opl2TimersModel, AStartBitLoadsThePresetOnlyWhenItGoesFrom0To1) {
  timers_.Write(kTimer1Preset, 0xF0, 0);  // 16 steps
  timers_.Write(kControl, 0x01, 0);
  timers_.Write(kControl, 0x01, Steps(10));  // already running: no reload
  EXPECT_EQ(timers_.Timer1OverflowAfter(Steps(10)), Steps(16));
  timers_.Write(kControl, 0x00, Steps(12));
  EXPECT_EQ(timers_.Timer1OverflowAfter(Steps(12)), Opl2Timers::kNever);
  EXPECT_EQ(timers_.Status(Steps(20)), 0x06);  // stopped before it got there
  timers_.Write(kControl, 0x01, Steps(20));
  EXPECT_EQ(timers_.Timer1OverflowAfter(Steps(20)), Steps(36));
}

TEST_P(Opl2TimersModel, ARunningTimerReloadsFromThePresetAsItIsAtEachOverflow) {
  timers_.Write(kTimer1Preset, 0xFC, 0);  // 4 steps
  timers_.Write(kControl, 0x01, 0);
  // Overflows at 4 and 8; the write at 9 leaves the period under way (ending at 12) alone and
  // gives the ones after it a single step.
  timers_.Write(kTimer1Preset, 0xFF, Steps(9));
  EXPECT_EQ(timers_.Timer1OverflowAfter(Steps(9)), Steps(12));
  EXPECT_EQ(timers_.Timer1OverflowAfter(Steps(12)), Steps(13));
  EXPECT_EQ(timers_.Timer1OverflowAfter(Steps(20) + 1), Steps(21));
  // A write on an overflow's own time comes after it: that overflow reloaded the old preset.
  timers_.Write(kTimer1Preset, 0xFE, Steps(21));
  EXPECT_EQ(timers_.Timer1OverflowAfter(Steps(21)), Steps(22));
  EXPECT_EQ(timers_.Timer1OverflowAfter(Steps(22)), Steps(24));
}

TEST_P(Opl2TimersModel, ResetReturnsToPowerOn) {
  timers_.Write(kTimer1Preset, 0xFF, 0);
  timers_.Write(kControl, 0x41, 0);
  timers_.Reset();
  EXPECT_EQ(timers_.Control(), 0);
  EXPECT_EQ(timers_.Timer1OverflowAfter(0), Opl2Timers::kNever);
  timers_.Write(kControl, 0x01, Steps(5));  // the preset is 0 again: 256 steps
  EXPECT_EQ(timers_.Status(Steps(5 + 255)), 0x06);
  EXPECT_EQ(timers_.Status(Steps(5 + 256)), 0xC6);
}

}  // namespace
