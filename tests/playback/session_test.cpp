// Session: its sound is tuneplay's WAV sample for sample, whatever the blocks; a seek lands where
// playing does; the bounds end the span where tuneplay's do; one pass lasts what the loop watch
// counts; the time of music follows the machine's PIT over an hour; tunes that do not start give
// the player's result.
#include "playback/session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/machine.h"
#include "playback/loop_watch.h"
#include "playback/tick_rate.h"
#include "playback/tune_files.h"
#include "player/player.h"
#include "tests/player/tune_builder.h"
#include "tests/support/scratch_dir_test.h"
#include "tests/tools/tuneplay/fading_tune.h"

namespace playback {
namespace {

std::shared_ptr<const std::vector<uint8_t>> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::make_shared<const std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                      std::istreambuf_iterator<char>());
}

SessionTune MemoryTune(std::shared_ptr<const std::vector<uint8_t>> bytes) {
  return {std::make_shared<MemoryTuneFile>("tune", std::move(bytes)), {"tune", 0, 0}, true};
}

SessionTune IntroTune() {
  static const auto bytes = FileBytes(KYRN_TUNE_FILE);
  return MemoryTune(bytes);
}

std::vector<int16_t> RenderAll(Session& session, size_t block, size_t most) {
  std::vector<int16_t> out;
  std::vector<int16_t> buffer(block);
  while (out.size() < most) {
    const size_t made = session.Render(std::span(buffer).first(std::min(block, most - out.size())));
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(made));
    if (made < block) break;
  }
  return out;
}

// The samples of a 16-bit mono WAV (its "data" chunk).
std::vector<int16_t> WavSamples(const std::string& bytes) {
  const size_t data = bytes.find("data");
  EXPECT_NE(data, std::string::npos);
  std::vector<int16_t> samples((bytes.size() - data - 8) / 2);
  std::memcpy(samples.data(), bytes.data() + data + 8, samples.size() * 2);
  return samples;
}

SessionBounds PlayMs(uint64_t ms) {
  SessionBounds bounds;
  bounds.play_ms = ms;
  return bounds;
}
SessionBounds Ticks(uint64_t ticks) {
  SessionBounds bounds;
  bounds.ticks = ticks;
  return bounds;
}
SessionBounds Loops(uint32_t loops, bool fade, std::optional<uint64_t> play_ms = std::nullopt) {
  SessionBounds bounds;
  bounds.loops = loops;
  bounds.fade = fade;
  bounds.play_ms = play_ms;
  return bounds;
}

class SessionTest : public test_support::ScratchDirTest {
 protected:
  std::vector<int16_t> TuneplayWav(const std::string& arguments) {
    const std::string wav = (dir_ / "out.wav").string();
    const test_support::ToolRun run = RunCommand(std::string(TUNEPLAY_PATH) + " " + arguments +
                                                 " --wav " + wav + " " + KYRN_TUNE_FILE);
    EXPECT_EQ(run.code, 0) << run.err;
    return WavSamples(Read(wav));
  }
};

// The bounds as tuneplay's options give them, each span rendered in blocks of odd sizes: the
// same samples as tuneplay's WAV at the chip's rate, and as long.
TEST_F(SessionTest, RendersTuneplaysWavBitForBit) {
  struct Case {
    const char* arguments;
    SessionBounds bounds;
    size_t block;
  };
  const Case cases[] = {
      {"--seconds 3", PlayMs(3'000), 4'096},
      {"--ticks 77", Ticks(77), 1},
      {"--loops 1 --seconds 170", Loops(1, true, 170'000), 10'007},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    Session session(IntroTune(), c.bounds);
    ASSERT_EQ(session.Result(), player::kTunePlays);
    const std::vector<int16_t> expected = TuneplayWav(c.arguments);
    const std::vector<int16_t> rendered = RenderAll(session, c.block, expected.size() + 50'000);
    ASSERT_EQ(rendered.size(), expected.size());
    EXPECT_TRUE(rendered == expected);
    EXPECT_TRUE(session.Ended());
    EXPECT_EQ(session.Render(std::span<int16_t>()), 0u);
  }
}

// Without a bound the tune plays on: its first seconds are those of tuneplay's span of that
// length (but for the last samples, which tuneplay's end cuts off writes from).
TEST_F(SessionTest, PlaysOnWithoutABound) {
  Session session(IntroTune());
  const std::vector<int16_t> expected = TuneplayWav("--seconds 2");
  const std::vector<int16_t> rendered = RenderAll(session, 999, expected.size());
  ASSERT_EQ(rendered.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end() - 100, rendered.begin()));
  EXPECT_FALSE(session.Ended());
}

// A seek forward and a seek back land on the samples that playing straight through gives there,
// and so does a seek to an order entry, at the sample its first line began.
TEST_F(SessionTest, SeeksLandWherePlayingDoes) {
  Session straight(IntroTune());
  const std::vector<int16_t> whole = RenderAll(straight, 8'192, 49'716 * 20);
  struct Case {
    uint64_t render_first;
    uint64_t seek_to;
  };
  const Case cases[] = {{0, 123'457}, {300'000, 5'000}, {100'000, 100'000}, {50'000, 600'000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seek_to);
    Session session(IntroTune());
    RenderAll(session, 4'096, c.render_first);
    session.SeekSample(c.seek_to);
    EXPECT_EQ(session.Position().samples, c.seek_to);
    const std::vector<int16_t> after = RenderAll(session, 1'000, 20'000);
    EXPECT_TRUE(std::equal(after.begin(), after.end(), whole.begin() + c.seek_to));
  }

  Session session(IntroTune());
  RenderAll(session, 4'096, 200'000);
  ASSERT_TRUE(session.SeekOrder(2));
  const SessionPosition position = session.Position();
  EXPECT_EQ(position.order_pos, 2);
  EXPECT_EQ(position.line, 0);
  const std::vector<int16_t> after = RenderAll(session, 1'000, 20'000);
  EXPECT_TRUE(std::equal(after.begin(), after.end(), whole.begin() + position.samples));
  EXPECT_FALSE(session.SeekOrder(200));  // past the order list: nothing moves
  EXPECT_EQ(session.Position().samples, position.samples + 20'000);
}

// Whatever the bound, the position after each block is where playing straight on without one
// has got to by then (a bound by time alone once played its whole span in one wait, and a view
// of the position saw the end from the first block on).
TEST_F(SessionTest, ThePositionFollowsTheSamplesRenderedWhateverTheBound) {
  struct Case {
    const char* what;
    SessionBounds bounds;
  };
  const Case cases[] = {
      {"seconds", PlayMs(30'000)}, {"ticks", Ticks(1'500)}, {"loops", Loops(1, true)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session bounded(IntroTune(), c.bounds);
    Session unbounded(IntroTune());
    for (int block = 0; block < 40; ++block) {
      RenderAll(bounded, 4'971, 4'971);
      RenderAll(unbounded, 4'971, 4'971);
      const SessionPosition got = bounded.Position();
      const SessionPosition want = unbounded.Position();
      ASSERT_EQ(got.samples, want.samples);
      EXPECT_EQ(got.ticks, want.ticks) << "block " << block;
      EXPECT_EQ(got.order_pos, want.order_pos) << "block " << block;
      EXPECT_EQ(got.line, want.line) << "block " << block;
    }
  }
}

// One pass is the loop watch's count of ticks at the timer's rate (the intro's tune: 2,943 ticks
// of the slow timer), and a span bounded by the first loop without a fade is as long, but for
// where the first tick falls after the start (within one tick) and the step of the program's wait
// (1 ms). The jump-marker tune loops on tick 3 (at 50 Hz and at 18.2 Hz).
TEST_F(SessionTest, OnePassLastsWhatTheLoopWatchCounts) {
  const std::optional<double> pass = PassSeconds(IntroTune());
  ASSERT_TRUE(pass);
  EXPECT_DOUBLE_EQ(*pass, 2'943 / TickRateOfDivisor(0));
  Session session(IntroTune(), Loops(1, false));
  const std::vector<int16_t> rendered = RenderAll(session, 65'536, 49'716 * 200);
  const double span = static_cast<double>(rendered.size()) / 49'716;
  EXPECT_LE(span, *pass + 0.001);
  EXPECT_GE(span, *pass - 1 / TickRateOfDivisor(0));

  for (const uint8_t flags : {0x01, 0x41}) {
    const auto tune =
        std::make_shared<const std::vector<uint8_t>>(tuneplay_live_test::FadingTune(flags));
    const std::optional<double> seconds = PassSeconds(MemoryTune(tune));
    ASSERT_TRUE(seconds);
    EXPECT_DOUBLE_EQ(*seconds, 3 / TickRateOfDivisor(flags == 0x01 ? 23'861 : 0));
  }
}

// The time of music counts the PIT's ticks: after an hour of emulated time a 50 Hz tune has
// played 180,020 ticks (the player's divisor, 23,861, runs 110 ppm fast), which are an hour at
// the PIT's rate and not at 50 Hz (3,600.4 s).
TEST(TickRateTest, AnHourOfTicksIsAnHourAtThePitsRate) {
  platform::Machine machine;
  player::Player player(machine);
  LoopWatch watch(player);
  machine.OnSafePoint([&] { watch.Observe(); });
  const auto tune = tuneplay_live_test::FadingTune(0x01);
  double tick_rate = 0;
  machine.Run([&] {
    player.InstallPlayer();
    ASSERT_EQ(player.PlayTune(tune), player::kTunePlays);
    watch.Start();
    for (int minute = 0; minute < 60; ++minute) machine.Delay(60'000);
    tick_rate = TickRate(machine);
  });
  EXPECT_EQ(machine.PitDivisor(), 0);  // the exit hook gave the timer back
  EXPECT_NEAR(static_cast<double>(watch.TicksPlayed()) / tick_rate, 3'600.0, 1.0 / 50);
  EXPECT_GT(static_cast<double>(watch.TicksPlayed()) / 50.0, 3'600.3);
}

// A tune that does not start gives the player's result and renders nothing; so does a file that
// does not open.
TEST_F(SessionTest, ATuneThatDoesNotStartGivesItsResult) {
  std::vector<uint8_t> wrong_version = *FileBytes(KYRN_TUNE_FILE);
  wrong_version[16] = 0x21;
  struct Case {
    std::vector<uint8_t> bytes;
    player::PlayResult result;
  };
  const Case cases[] = {
      {{'R', 'A', 'D', ' ', 'n', 'o'}, player::kNotRadTune},
      {wrong_version, player::kWrongVersion},
      {{}, player::kBadByteRange},
  };
  for (const Case& c : cases) {
    Session session(MemoryTune(std::make_shared<const std::vector<uint8_t>>(c.bytes)));
    EXPECT_EQ(session.Result(), c.result);
    int16_t sample = 0;
    EXPECT_EQ(session.Render(std::span(&sample, 1)), 0u);
    EXPECT_TRUE(session.Ended());
  }
  Session missing({std::make_shared<StreamFiles>(), {(dir_ / "missing.rad").string(), 0, 0}});
  EXPECT_EQ(missing.Result(), player::kFileNotOpened);
  Session folder({std::make_shared<StreamFiles>(), {dir_.string(), 0, 0}});
  EXPECT_EQ(folder.Result(), player::kFileNotOpened);
  Session file({std::make_shared<StreamFiles>(), {KYRN_TUNE_FILE, 0, 0}});
  EXPECT_EQ(file.Result(), player::kTunePlays);
}

}  // namespace
}  // namespace playback
