// Seeking: ticks fast-forwarded through the timer interrupt give the chip the same writes at the
// same emulated times, and leave the replay where playing them does, on the virtual clock and on
// the real one; a restart fast-forwarded lands on the tick asked for, where playing as far does
// (50 Hz and the slow timer, whose ticks the BIOS's chained handler shares).
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "host/host_machine.h"
#include "platform/machine.h"
#include "playback/loop_watch.h"
#include "playback/seeker.h"
#include "player/player.h"
#include "tests/support/scratch_dir_test.h"
#include "tests/tools/tuneplay/fading_tune.h"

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

struct Write {
  uint8_t reg;
  uint8_t value;
  platform::EmuTime time;
  bool operator==(const Write&) const = default;
};

struct Where {
  std::vector<Write> writes;  // every register write the chip got
  size_t writes_before_seek = 0;
  uint16_t order_pos = 0;
  uint8_t line = 0;
  uint8_t speed_count = 0;
  std::array<int8_t, player::kChannelCount> pitch_slide{};
  std::array<int8_t, player::kChannelCount> volume_slide{};
  uint64_t ticks = 0;
  uint32_t bios_ticks = 0;
  bool SameReplay(const Where& other) const {
    return order_pos == other.order_pos && line == other.line && speed_count == other.speed_count &&
           pitch_slide == other.pitch_slide && volume_slide == other.volume_slide &&
           ticks == other.ticks;
  }
};

Where Capture(const player::Player& player, const playback::LoopWatch& watch, Where where) {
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

Where After(const Bytes& tune, const std::string& file, uint64_t ticks, How how,
            platform::ClockKind clock = platform::ClockKind::kVirtual) {
  platform::MachineConfig config;
  config.clock = clock;
  platform::Machine machine(host::OnThisHost(config));  // the host's files
  player::Player player(machine);
  playback::LoopWatch watch(player);
  playback::Seeker seeker(machine, player, watch, {file, 0, 0});
  Where where;
  bool recording = how != How::kRestarted;
  machine.OnOplWrite([&](uint8_t reg, uint8_t value, platform::EmuTime time) {
    if (recording) where.writes.push_back({reg, value, time});
  });
  machine.OnSafePoint([&] { watch.Observe(); });
  machine.Run([&] {
    player.InstallPlayer();
    ASSERT_EQ(player.PlayTune(tune), player::kTunePlays);
    watch.Start();
    seeker.Started();
    where.writes_before_seek = where.writes.size();
    const uint32_t bios_before = machine.BiosTickCount();
    if (how == How::kPlayed) {
      while (watch.TicksPlayed() < ticks) machine.Delay(1);
    } else if (how == How::kSought) {
      seeker.RunTicks(ticks - watch.TicksPlayed());  // the real clock may have played some
    } else {
      seeker.RunTicks(ticks + 37);  // somewhere else first
      ASSERT_TRUE(seeker.Restart(ticks, 64));
    }
    recording = false;  // not the exit hook's writes
    where = Capture(player, watch, std::move(where));
    where.bios_ticks = machine.BiosTickCount() - bios_before;
  });
  return where;
}

class SeekerTest : public test_support::ScratchDirTest {};

// The writes' registers and values are the same; from the first made during the seek on, so are
// their times (the timer counts from when it was set, whenever that was on the real clock).
void ExpectSameWrites(const Where& sought, const Where& played) {
  ASSERT_EQ(sought.writes.size(), played.writes.size());
  const size_t first = sought.writes_before_seek;
  ASSERT_LT(first, played.writes.size());
  for (size_t i = 0; i < played.writes.size(); ++i) {
    const Write& a = sought.writes[i];
    const Write& b = played.writes[i];
    ASSERT_EQ(std::pair(a.reg, a.value), std::pair(b.reg, b.value)) << "write " << i;
    if (i >= first) {
      ASSERT_EQ(a.time - sought.writes[first].time, b.time - played.writes[first].time)
          << "write " << i;
    }
  }
}

TEST_F(SeekerTest, ASeekIsPlayingTheTicksExactly) {
  for (const uint8_t flags : {uint8_t{0x03}, uint8_t{0x43}}) {  // 50 Hz and the slow timer
    const Bytes tune = SlidingTune(flags);
    const std::string file = Write("sliding.rad", tune);
    for (const uint64_t ticks : {uint64_t{1}, uint64_t{29}, uint64_t{200}}) {
      for (const platform::ClockKind clock :
           {platform::ClockKind::kVirtual, platform::ClockKind::kReal}) {
        SCOPED_TRACE(std::to_string(flags) + " " + std::to_string(ticks) +
                     (clock == platform::ClockKind::kReal ? " real" : " virtual"));
        const Where played = After(tune, file, ticks, How::kPlayed);
        ASSERT_EQ(played.ticks, ticks);
        const Where sought = After(tune, file, ticks, How::kSought, clock);
        EXPECT_TRUE(sought.SameReplay(played));
        EXPECT_EQ(sought.bios_ticks, played.bios_ticks);
        ExpectSameWrites(sought, played);
        if (clock == platform::ClockKind::kVirtual) {
          EXPECT_EQ(sought.writes, played.writes);
        }
        // Back: the restart's own writes differ from the first start's, not the place.
        const Where restarted = After(tune, file, ticks, How::kRestarted, clock);
        EXPECT_TRUE(restarted.SameReplay(played));
      }
    }
  }
}

// Where an order entry began is the tick that played its first line, however late the program
// looks (the real-time main line looks only every few ticks): what Down restarts to.
TEST_F(SeekerTest, AnEntrysStartIsItsFirstLineTickWhenLookedAtLate) {
  const Bytes tune = SlidingTune(0x03);
  std::vector<uint64_t> began;  // per look interval: PlayedOrderPosBegan once entry 1 plays
  for (const uint16_t look_ms : {uint16_t{1}, uint16_t{110}}) {
    platform::Machine machine;
    player::Player player(machine);
    playback::LoopWatch watch(player);
    machine.OnSafePoint([&] { watch.Observe(); });
    uint64_t first_seen = 0;
    machine.Run([&] {
      player.InstallPlayer();
      ASSERT_EQ(player.PlayTune(tune), player::kTunePlays);
      watch.Start();
      while (watch.PlayedOrderPos() != 1) machine.Delay(look_ms);
      first_seen = watch.TicksPlayed();
      began.push_back(watch.PlayedOrderPosBegan());
    });
    if (look_ms == 1) {
      EXPECT_EQ(began.back(), first_seen);  // seen on the tick itself
    } else {
      EXPECT_GT(first_seen, began.back());  // seen ticks later
    }
  }
  ASSERT_EQ(began.size(), 2u);
  EXPECT_EQ(began[0], began[1]);
}

}  // namespace
}  // namespace tuneplay_live_test
