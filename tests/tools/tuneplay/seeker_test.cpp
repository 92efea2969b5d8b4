// Seeking: ticks run at once through the player's own timer handler give the chip the same
// writes, and leave the replay where playing them from the timer interrupt does; a restart run
// forward lands where the same number of ticks played does (50 Hz and the slow timer, whose
// ticks the BIOS's chained handler shares).
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "host/host_machine.h"
#include "platform/machine.h"
#include "player/player.h"
#include "tests/support/scratch_dir_test.h"
#include "tests/tools/tuneplay/fading_tune.h"
#include "tools/tuneplay/loop_watch.h"
#include "tools/tuneplay/seeker.h"

namespace tuneplay_live_test {
namespace {

using player_test::Bytes;
using player_test::NoteOn;
using player_test::PatternBuilder;

// Two channels with a pitch slide and a volume slide over several lines, a break and a jump
// marker: state that lives from tick to tick and from line to line.
Bytes SlidingTune(uint8_t flags) {
  const player_test::Record record = {0x01, 0x02, 0x10, 0x3F, 0xF4, 0xF4, 0x77, 0x77, 0, 0, 0};
  return player_test::TuneBuilder()
      .Flags(flags)
      .Instrument(1, record)
      .Orders({0, 1, kJumpTo | 0})
      .Pattern(0, PatternBuilder()
                      .Line(0, {NoteOn(0, 4, 1, 1, 0x1, 3), NoteOn(1, 3, 5, 1, 0xA, 2)})
                      .Line(5, {NoteOn(0, 4, 8, 0, 0x2, 4)})
                      .Line(9, {NoteOn(1, 4, 3, 0, kBreak, 0)}))
      .Pattern(1, PatternBuilder().Line(0, {NoteOn(0, 5, 1, 1, 0xA, 0x30)}).Line(7, {}))
      .Build();
}

struct Where {
  std::vector<std::pair<uint8_t, uint8_t>> writes;  // every register write the chip got
  uint16_t order_pos = 0;
  uint8_t line = 0;
  uint8_t speed_count = 0;
  std::array<int8_t, player::kChannelCount> pitch_slide{};
  std::array<int8_t, player::kChannelCount> volume_slide{};
  uint64_t ticks = 0;
  bool operator==(const Where&) const = default;
};

Where Capture(const player::Player& player, const tuneplay::LoopWatch& watch, Where where) {
  const player::ReplayState& replay = player.Replay();
  where.order_pos = replay.OrderPos;
  where.line = replay.LineNumber;
  where.speed_count = replay.SpeedCount;
  where.pitch_slide = replay.PitchSlide;
  where.volume_slide = replay.VolumeSlide;
  where.ticks = watch.TicksPlayed();
  return where;
}

enum class How { kPlayed, kSought, kRestarted };

Where After(const Bytes& tune, const std::string& file, uint64_t ticks, How how) {
  platform::Machine machine(host::OnThisHost(platform::MachineConfig{}));  // the host's files
  player::Player player(machine);
  tuneplay::LoopWatch watch(player);
  tuneplay::Options options;
  tuneplay::Seeker seeker(machine, player, watch, options, file);
  Where where;
  bool recording = how != How::kRestarted;
  machine.OnOplWrite([&](uint8_t reg, uint8_t value, platform::EmuTime) {
    if (recording) where.writes.push_back({reg, value});
  });
  machine.OnSafePoint([&] { watch.Observe(); });
  machine.Run([&] {
    player.InstallPlayer();
    ASSERT_EQ(player.PlayTune(tune), player::kTunePlays);
    watch.Start();
    seeker.Started();
    if (how == How::kPlayed) {
      while (watch.TicksPlayed() < ticks) machine.Delay(1);
    } else if (how == How::kSought) {
      seeker.RunTicks(ticks);
    } else {
      seeker.RunTicks(ticks + 37);  // somewhere else first
      ASSERT_TRUE(seeker.Restart(ticks, 64));
    }
    where = Capture(player, watch, std::move(where));
  });
  return where;
}

class SeekerTest : public test_support::ScratchDirTest {};

TEST_F(SeekerTest, RunTicksIsPlayingThemExactly) {
  for (const uint8_t flags : {uint8_t{0x03}, uint8_t{0x43}}) {  // 50 Hz and the slow timer
    const Bytes tune = SlidingTune(flags);
    const std::string file = Write("sliding.rad", tune);
    for (const uint64_t ticks : {uint64_t{1}, uint64_t{29}, uint64_t{200}}) {
      SCOPED_TRACE(std::to_string(flags) + " " + std::to_string(ticks));
      const Where played = After(tune, file, ticks, How::kPlayed);
      ASSERT_EQ(played.ticks, ticks);
      EXPECT_EQ(After(tune, file, ticks, How::kSought), played);
      // The timer's own ticks go on while the program runs forward: the restart lands on the
      // tick asked for or the one after, where playing that many ticks lands.
      Where restarted = After(tune, file, ticks, How::kRestarted);
      ASSERT_GE(restarted.ticks, ticks);
      ASSERT_LE(restarted.ticks, ticks + 1);
      const Where played_as_far = After(tune, file, restarted.ticks, How::kPlayed);
      restarted.writes = played_as_far.writes;  // the restart's own writes differ, not the place
      EXPECT_EQ(restarted, played_as_far);
    }
  }
}

}  // namespace
}  // namespace tuneplay_live_test
