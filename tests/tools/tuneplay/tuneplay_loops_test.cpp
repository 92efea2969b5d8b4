// --loops: which order advances count as loops of the order list (LoopWatch on the real player
// and timer interrupt), and the tool's offline run that ends with a fade after the N-th loop.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/machine.h"
#include "playback/fade_out.h"
#include "playback/loop_watch.h"
#include "player/player.h"
#include "tests/player/tune_builder.h"
#include "tests/support/scratch_dir_test.h"
#include "tests/tools/tuneplay/fading_tune.h"

namespace tuneplay_live_test {
namespace {

namespace fs = std::filesystem;
using player_test::Bytes;
using player_test::NoteOn;
using player_test::PatternBuilder;
using player_test::TuneBuilder;

// Patterns 0 and 1 break to line 0 of the next entry on their line 0 (an entry lasts two ticks
// at Speed 1); pattern 2 stores line 0 only (64 line ticks); pattern 3 breaks to line 62.
TuneBuilder LoopTune(Bytes orders, uint8_t flags = 0x01) {
  TuneBuilder tune;
  tune.Flags(flags)
      .Orders(std::move(orders))
      .Pattern(0, PatternBuilder().Line(0, {NoteOn(0, 4, 1, 0, kBreak, 0)}))
      .Pattern(1, PatternBuilder().Line(0, {NoteOn(0, 4, 5, 0, kBreak, 0)}))
      .Pattern(2, PatternBuilder().Line(0, {NoteOn(0, 4, 8)}))
      .Pattern(3, PatternBuilder().Line(0, {NoteOn(0, 4, 3, 0, kBreak, 62)}));
  return tune;
}

// Plays `tune` for `ticks` ticks from the timer interrupt and returns the ticks (counted from
// the tune's start) after which the watch counted a loop.
std::vector<uint64_t> LoopTicks(const Bytes& tune, uint64_t ticks) {
  platform::Machine machine;
  player::Player player(machine);
  playback::LoopWatch watch(player);
  std::vector<uint64_t> loop_ticks;
  machine.OnSafePoint([&] {
    const uint32_t before = watch.Loops();
    watch.Observe();
    if (watch.Loops() != before) loop_ticks.push_back(watch.TicksPlayed());
  });
  machine.Run([&] {
    player.InstallPlayer();
    if (player.PlayTune(tune) != player::kTunePlays) return;
    watch.Start();
    while (watch.TicksPlayed() < ticks) machine.Delay(1);
  });
  return loop_ticks;
}

TEST(LoopWatchTest, CountsReturnsToTheSameOrAnEarlierEntry) {
  struct Case {
    const char* what;
    Bytes tune;
    std::vector<uint64_t> loop_ticks;  // within the first 200 ticks
  };
  const std::vector<Case> cases = {
      {"past the last entry", LoopTune({0, 1}).Build(), {}},
      {"jump marker back to entry 1", LoopTune({0, 1, kJumpTo | 1}).Build(), {}},
      {"a forward jump is no loop", LoopTune({0, kJumpTo | 3, 0, 1}).Build(), {}},
      {"one entry", LoopTune({0}).Build(), {}},
      {"to the end of a pattern", LoopTune({2}).Build(), {64, 128, 192}},
      {"two long patterns", LoopTune({2, 2}).Build(), {128}},
      {"break to line 62, then on past line 63", LoopTune({3, 2}).Build(), {}},
      {"Speed 0: a break's count is Speed", LoopTune({0, 1}, 0x00).Build(), {}},
      {"an empty order list", LoopTune({}).Build(), {64, 128, 192}},
  };
  // The short cases, by the tick: entry 0's line 0 plays on tick 1, a break puts the next line
  // two ticks later (one tick at Speed 0).
  const std::map<std::string, std::vector<uint64_t>> short_cases = {
      {"past the last entry", {3, 7, 11}},
      {"jump marker back to entry 1", {3, 5, 7}},
      {"a forward jump is no loop", {3, 7, 11}},
      {"one entry", {1, 3, 5}},
      {"break to line 62, then on past line 63", {4, 8, 12}},
      {"Speed 0: a break's count is Speed", {2, 4, 6}},
  };
  for (const Case& c : cases) {
    std::vector<uint64_t> got = LoopTicks(c.tune, 200);
    std::vector<uint64_t> expected = c.loop_ticks;
    if (const auto it = short_cases.find(c.what); it != short_cases.end()) {
      expected = it->second;
      got.resize(std::min(got.size(), expected.size()));
    }
    EXPECT_EQ(got, expected) << c.what;
  }
}

TEST(FadeOutTest, SpeedCoversTheVolumeAndOneStepInTheTimeAsked) {
  // 65 steps of 256 in 100 ticks (2 s at 50 Hz), in 36.4 ticks (at 18.2 Hz), at least 1.
  EXPECT_EQ(playback::FadeOutSpeed(64, 50.0, 2.0), 167);
  EXPECT_EQ(playback::FadeOutSpeed(64, 1'193'182.0 / 65'536, 2.0), 457);
  EXPECT_EQ(playback::FadeOutSpeed(0, 50.0, 1000.0), 1);
  EXPECT_EQ(playback::FadeOutSpeed(64, 50.0, 0.0), 16'640);
}

// --- The tool, offline.

using test_support::ToolRun;

class TuneplayLoopsTest : public test_support::ScratchDirTest {
 protected:
  ToolRun Run(const std::string& args) {
    return RunCommand(std::string(TUNEPLAY_PATH) + " " + args);
  }
};

struct LoggedWrite {
  uint64_t tick;
  uint8_t reg;
  uint8_t value;
};

std::vector<LoggedWrite> ParseLog(const std::string& text) {
  std::vector<LoggedWrite> writes;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    unsigned long long tick = 0;
    unsigned reg = 0, value = 0;
    if (std::sscanf(line.c_str(), "%llu %x %x", &tick, &reg, &value) == 3) {
      writes.push_back({tick, static_cast<uint8_t>(reg), static_cast<uint8_t>(value)});
    }
  }
  return writes;
}

constexpr uint8_t kCarrierLevel0 = 0x43;  // channel 0's carrier: key scale and total level
constexpr uint8_t kTotalLevelBits = 0x3F;
constexpr size_t kResetWrites = 214;  // the exit hook's chip reset ends every log

TEST_F(TuneplayLoopsTest, EndsWithAFadeStartingRightAfterTheLastLoop) {
  struct Case {
    uint8_t flags;
    uint32_t loops;
    double ticks_per_second;
  };
  for (const Case& c : {Case{0x01, 1, 50.0}, Case{0x01, 3, 50.0}, Case{0x41, 2, 18.2065}}) {
    const std::string what =
        "flags " + std::to_string(c.flags) + ", " + std::to_string(c.loops) + " loops";
    const std::string tune = Write("fading.rad", FadingTune(c.flags));
    const ToolRun run = Run("--loops " + std::to_string(c.loops) + " --log-writes - " + tune);
    ASSERT_EQ(run.code, 0) << what << ": " << run.err;
    std::vector<LoggedWrite> writes = ParseLog(run.out);
    ASSERT_GT(writes.size(), kResetWrites) << what;
    const uint64_t end_tick = writes.back().tick;
    writes.resize(writes.size() - kResetWrites);

    // The last level that each tick left on channel 0's carrier.
    std::map<uint64_t, uint8_t> level_after_tick;
    uint64_t key_ons_while_fading = 0;
    const uint64_t last_loop_tick = 1 + 2 * c.loops;
    for (const LoggedWrite& w : writes) {
      if (w.tick == 0) continue;
      if (w.reg == kCarrierLevel0) level_after_tick[w.tick] = w.value & kTotalLevelBits;
      if (w.reg == 0xB0 && (w.value & 0x20) && w.tick > last_loop_tick) ++key_ons_while_fading;
    }
    // Untouched up to the last loop's tick; louder never again from the next tick on, and
    // quieter by the second (the first fade step at 50 Hz moves MasterVolume by 167/256 of a
    // step, which shows only on the next); silent (level 63) at the end.
    uint8_t previous = kInstrumentLevel;
    for (const auto& [tick, level] : level_after_tick) {
      if (tick <= last_loop_tick) {
        EXPECT_EQ(level, kInstrumentLevel) << what << ", tick " << tick;
      } else {
        EXPECT_GE(level, previous) << what << ", tick " << tick;
        if (tick == last_loop_tick + 2) {
          EXPECT_GT(level, kInstrumentLevel) << what;
        }
      }
      previous = level;
    }
    EXPECT_EQ(previous, kTotalLevelBits) << what;
    EXPECT_GT(key_ons_while_fading, 3u) << what << ": the music goes on under the fade";
    // The fade lasts about 2 s.
    const double fade_seconds = (end_tick - last_loop_tick) / c.ticks_per_second;
    EXPECT_NEAR(fade_seconds, 2.0, 0.1) << what;
  }
}

TEST_F(TuneplayLoopsTest, BoundsAndBadCounts) {
  const std::string tune = Write("fading.rad", FadingTune(0x01));
  // --ticks or --seconds ends the run first when it comes first.
  const ToolRun ticks = Run("--loops 5 --ticks 4 --log-writes - " + tune);
  ASSERT_EQ(ticks.code, 0) << ticks.err;
  EXPECT_EQ(ParseLog(ticks.out).back().tick, 4u);
  const ToolRun seconds = Run("--loops 5 --seconds 0.1 --log-writes - " + tune);
  ASSERT_EQ(seconds.code, 0) << seconds.err;
  EXPECT_EQ(ParseLog(seconds.out).back().tick, 5u);  // 0.1 s at 50 Hz

  for (const char* bad : {"0", "-1", "x", "10001", ""}) {
    const ToolRun run = Run(std::string("--loops '") + bad + "' --ticks 2 " + tune);
    EXPECT_EQ(run.code, 2) << bad;
    EXPECT_EQ(run.err.rfind("tuneplay: --loops wants a count of loops from 1 to 10000", 0), 0u)
        << run.err;
  }
}

}  // namespace
}  // namespace tuneplay_live_test
