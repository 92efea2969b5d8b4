// The system clock keeps its rate under the player: over ten virtual minutes of playback the
// BIOS tick count (0040:006C) advances by 18.2065 ticks a second within one tick, at 50 Hz (the
// previous handler gets every 2.747th interrupt), at the default rate, and with a slow-timer tune
// on a timer kept at 50 Hz.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/machine.h"
#include "player/player.h"
#include "tests/reliability/reliability_tunes.h"

namespace reliability {
namespace {

constexpr double kBiosTicksPerSecond = 1'193'182.0 / 65'536.0;  // 18.2065 Hz
constexpr int kMinutes = 10;

struct ClockCase {
  const char* name;
  uint8_t tune_flags;
  bool keep_fast_timer;
  uint16_t expected_divisor;
};

class ClockRateTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockRateTest, BiosTickCountStaysWithinOneTickOverTenMinutes) {
  const ClockCase& c = GetParam();
  platform::Machine machine;
  player::Player player(machine);
  const Bytes fifty_hz = BusyTune(kFiftyHzSpeed1);
  const Bytes tune = BusyTune(c.tune_flags);
  uint32_t ticks_at_start = 0;
  platform::EmuTime start = 0;
  uint64_t interrupts = 0;
  machine.Run([&] {
    player.InstallPlayer();
    player.KeepFastTimer = c.keep_fast_timer;
    ASSERT_EQ(player.PlayTune(fifty_hz), player::kTunePlays);  // the timer goes to 50 Hz
    ASSERT_EQ(player.PlayTune(tune), player::kTunePlays);
    ASSERT_EQ(machine.PitDivisor(), c.expected_divisor);
    // The window opens at a BIOS tick, once the new rate has taken effect (the PIT takes a new
    // divisor at the end of the count under way), as a clock check against the time of day would.
    machine.Delay(500);
    const uint32_t before = machine.BiosTickCount();
    while (machine.BiosTickCount() == before) machine.Delay(1);
    start = machine.Now();
    ticks_at_start = machine.BiosTickCount();
    const uint64_t delivered_at_start = machine.InterruptsDelivered();
    for (int minute = 0; minute < kMinutes; ++minute) machine.Delay(60'000);
    interrupts = machine.InterruptsDelivered() - delivered_at_start;
    EXPECT_TRUE(player.TunePlaying());
  });
  // What a clock ticking at exactly 18.2065 Hz, started with the window, would have counted.
  const double seconds = static_cast<double>(machine.Now() - start) / 1e9;
  const double expected = seconds * kBiosTicksPerSecond;
  const auto ideal = static_cast<int64_t>(std::floor(expected));
  const int64_t counted = int64_t{machine.BiosTickCount()} - ticks_at_start;
  std::printf("%s: %llu interrupts, %lld BIOS ticks in %.3f s (an exact clock: %lld)\n", c.name,
              static_cast<unsigned long long>(interrupts), static_cast<long long>(counted), seconds,
              static_cast<long long>(ideal));
  EXPECT_LE(std::llabs(counted - ideal), 1);
  EXPECT_GE(player.TicksBegun(), static_cast<uint64_t>(expected) - 1);
  EXPECT_EQ(machine.PitDivisor(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, ClockRateTest,
    ::testing::Values(ClockCase{"FiftyHz", kFiftyHzSpeed1, false, 23'861},
                      ClockCase{"SlowTimer", kSlowTimerSpeed2, false, 0},
                      ClockCase{"SlowTimerOnAFastTimer", kSlowTimerSpeed2, true, 23'861}),
    [](const ::testing::TestParamInfo<ClockCase>& info) { return info.param.name; });

}  // namespace
}  // namespace reliability
