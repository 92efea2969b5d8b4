// The status line's text: fields, channel marks at the ends of their range, the extras, and
// cutting to a narrow terminal without splitting a UTF-8 character.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "platform/machine.h"
#include "playback/loop_watch.h"
#include "playback/session.h"
#include "playback/status_line.h"
#include "playback/tick_rate.h"
#include "playback/tune_files.h"
#include "player/player.h"
#include "tests/player/tune_builder.h"
#include "tests/tools/tuneplay/fading_tune.h"

namespace playback_test {
namespace {

using playback::ChannelActivity;
using playback::Status;

TEST(StatusLineTest, FieldsMarksAndExtras) {
  Status playing;
  playing.order_pos = 12;
  playing.order_count = 50;
  playing.pattern = 3;
  playing.line = 17;
  playing.speed = 2;
  playing.tenths_played = 615;  // 1:01.5
  // Key off (whatever the volume), then key on from silent to loudest.
  playing.channels = {ChannelActivity{false, 63},
                      {true, 0},
                      {true, 7},
                      {true, 8},
                      {true, 31},
                      {true, 32},
                      {true, 55},
                      {true, 56},
                      {true, 63}};
  EXPECT_EQ(playback::FormatStatus(playing, true),
            "order  12/50  pattern  3  line 17  speed   2  1:01.5  vol 64  ·▁▁▂▄▅▇██");
  EXPECT_EQ(playback::FormatStatus(playing, false),
            "order  12/50  pattern  3  line 17  speed   2  1:01.5  vol 64  .__-+*%@@");

  Status ending = playing;
  ending.pattern.reset();  // an order list without a pattern at this entry
  ending.channels = {};
  ending.loops = 2;
  ending.loops_wanted = 2;
  ending.fading = true;
  ending.paused = true;
  ending.master_volume = 8;
  EXPECT_EQ(playback::FormatStatus(ending, false),
            "order  12/50  pattern --  line 17  speed   2  1:01.5  vol  8  .........  loop 2 of 2"
            "  fading  paused");
}

// The order position and count are the real orders': jump markers are neither counted nor
// shown, on the real player as it plays (each pattern breaks on its line 0: two ticks an entry).
TEST(StatusLineTest, CountsRealOrdersOnly) {
  using namespace player_test;
  using tuneplay_live_test::kBreak;
  using tuneplay_live_test::kJumpTo;
  const Bytes tune = TuneBuilder()
                         .Flags(0x01)
                         .Orders({0, kJumpTo | 2, 1, kJumpTo | 0})
                         .Pattern(0, PatternBuilder().Line(0, {NoteOn(0, 4, 1, 0, kBreak, 0)}))
                         .Pattern(1, PatternBuilder().Line(0, {NoteOn(0, 4, 5, 0, kBreak, 0)}))
                         .Build();
  platform::Machine machine;
  player::Player player(machine);
  playback::LoopWatch watch(player);
  machine.OnSafePoint([&] { watch.Observe(); });
  std::set<std::tuple<int, int, int>> seen;  // order position, order count, pattern
  machine.Run([&] {
    player.InstallPlayer();
    ASSERT_EQ(player.PlayTune(tune), player::kTunePlays);
    watch.Start();
    while (watch.TicksPlayed() < 20) {
      machine.Delay(1);
      const Status status = playback::ReadStatus(player, watch, 50.0, std::nullopt, false);
      seen.insert({status.order_pos, status.order_count, status.pattern.value_or(255)});
    }
  });
  EXPECT_EQ(seen, (std::set<std::tuple<int, int, int>>{{0, 2, 0}, {1, 2, 1}}));
}

// The time played counts the ticks at the rate the machine's PIT runs them: an hour of a 50 Hz
// tune on the virtual clock shows 60:00.0 (or a tenth less, for where the first tick falls), not
// 60:00.3 as 50 ticks a second would make of the player's 50.0055.
TEST(StatusLineTest, AnHourOfMusicShowsAnHour) {
  const auto tune = tuneplay_live_test::FadingTune(0x01);
  platform::Machine machine;
  player::Player player(machine);
  playback::LoopWatch watch(player);
  machine.OnSafePoint([&] { watch.Observe(); });
  Status status;
  machine.Run([&] {
    player.InstallPlayer();
    ASSERT_EQ(player.PlayTune(tune), player::kTunePlays);
    watch.Start();
    for (int minute = 0; minute < 60; ++minute) machine.Delay(60'000);
    status = playback::ReadStatus(player, watch, playback::TickRate(machine), std::nullopt, false);
  });
  EXPECT_GE(status.tenths_played, 35'999u);
  EXPECT_LE(status.tenths_played, 36'000u);
  const std::string line = playback::FormatStatus(status, false);
  EXPECT_TRUE(line.find(" 60:00.0 ") != std::string::npos ||
              line.find(" 59:59.9 ") != std::string::npos)
      << line;
}

// A session's status: the time of the music rendered (within a tick and the program's 1 ms step
// ahead of it), where it plays, and its pause and volume as set.
TEST(StatusLineTest, ASessionShowsWhereItsSoundIs) {
  const auto bytes = std::make_shared<const std::vector<uint8_t>>(
      tuneplay_live_test::FadingTune(0x41));  // 18.2 Hz: 55 ms a tick
  playback::Session session(
      {std::make_shared<playback::MemoryTuneFile>("tune", bytes), {"tune", 0, 0}, true});
  std::vector<int16_t> sound(49'716 * 3 / 2);  // 1.5 s
  ASSERT_EQ(session.Render(sound), sound.size());
  session.SetPaused(true);
  session.SetVolume(40);
  const Status status = playback::ReadStatus(session, 2);
  EXPECT_GE(status.tenths_played, 14u);
  EXPECT_LE(status.tenths_played, 15u);
  EXPECT_EQ(status.order_count, 2);  // the jump marker is no real order
  EXPECT_EQ(status.order_pos, 1);
  EXPECT_EQ(status.pattern, 1);
  EXPECT_EQ(status.loops, session.Position().loops);
  EXPECT_EQ(status.loops_wanted, 2u);
  EXPECT_TRUE(status.paused);
  EXPECT_EQ(status.master_volume, 40);
}

// Among several FILEs the line begins with the FILE's place; on a narrow terminal (a tmux pane
// of 40 columns) the fields wrap whole onto more rows, each row within the columns, and a field
// wider than a row is cut rather than spilling over.
TEST(StatusLineTest, WrapsWholeFieldsToNarrowTerminals) {
  Status status;
  status.order_pos = 12;
  status.order_count = 23;
  status.pattern = 3;
  status.line = 17;
  status.speed = 2;
  status.tenths_played = 423;
  status.file_number = 2;
  status.file_count = 3;
  EXPECT_EQ(playback::FormatStatus(status, false),
            "file 2/3  order  12/23  pattern  3  line 17  speed   2  0:42.3  vol 64  .........");
  const std::vector<std::string> fields = playback::StatusFields(status, true);
  const struct {
    int columns;
    std::vector<std::string> rows;
  } cases[] = {
      {200, {"file 2/3  order  12/23  pattern  3  line 17  speed   2  0:42.3  vol 64  ·········"}},
      {40,
       {"file 2/3  order  12/23  pattern  3", "line 17  speed   2  0:42.3  vol 64", "·········"}},
      {12,
       {"file 2/3", "order  12/23", "pattern  3", "line 17", "speed   2", "0:42.3", "vol 64",
        "·········"}},
      {5, {"file ", "order", "patte", "line ", "speed", "0:42.", "vol 6", "·····"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns);
    EXPECT_EQ(playback::WrapFields(fields, "  ", c.columns), c.rows);
  }
  EXPECT_EQ(playback::WrapFields({}, "  ", 40), std::vector<std::string>{""});
}

TEST(StatusLineTest, FitsTheColumnsWholeCharactersOnly) {
  EXPECT_EQ(playback::FitToColumns("ab▅▂c", 3), "ab▅");
  EXPECT_EQ(playback::FitToColumns("ab▅▂c", 5), "ab▅▂c");
  EXPECT_EQ(playback::FitToColumns("ab▅▂c", 80), "ab▅▂c");
  EXPECT_EQ(playback::FitToColumns("▅", 0), "");
}

}  // namespace
}  // namespace playback_test
