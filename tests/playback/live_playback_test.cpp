// LivePlayback: the device hears the session's sound at its rate whatever the blocks it asks for,
// up to the bound; the commands act between renders (pause holds the music's time, the volume
// stays for the next tune, seeks land on the tick or the entry wanted); tunes play in a row, one
// that does not start reported; each slice is heard a latency after its render.
#include "playback/live_playback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "playback/tune_files.h"
#include "tests/tools/tuneplay/fading_tune.h"

namespace playback {
namespace {

using Clock = LivePlayback::Clock;
constexpr uint32_t kRate = 48'000;

SessionTune MemoryTune(std::vector<uint8_t> bytes) {
  auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  return {std::make_shared<MemoryTuneFile>("tune", std::move(shared)), {"tune", 0, 0}, true};
}

SessionTune IntroTune() {
  std::ifstream in(KYRN_TUNE_FILE, std::ios::binary);
  return MemoryTune(
      std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

// What the listeners saw of the last slice rendered, and every tune that started or failed.
struct Seen {
  std::vector<size_t> started;
  std::vector<std::pair<size_t, player::PlayResult>> failed;
  int ended = 0;
  size_t tune = 0;
  uint64_t ticks = 0;
  uint16_t order_pos = 0;
  uint8_t line = 0;
  uint8_t volume = 0;
  bool paused = false;
  uint16_t muted = 0;
  size_t channel_samples = 0;  // the slice's channel outputs kept by the tap
  int channel0_peak = 0;       // channel 0's largest output in them
  std::vector<Clock::time_point> heard;
};

LivePlayback::Listeners Watching(Seen& seen) {
  LivePlayback::Listeners listeners;
  listeners.started = [&seen](size_t tune) { seen.started.push_back(tune); };
  listeners.failed = [&seen](size_t tune, player::PlayResult result) {
    seen.failed.emplace_back(tune, result);
  };
  listeners.ended = [&seen] { ++seen.ended; };
  listeners.rendered = [&seen](const Session& session, size_t tune, Clock::time_point heard_at) {
    seen.tune = tune;
    seen.ticks = session.Watch().TicksPlayed();
    seen.order_pos = session.Watch().PlayedOrderPos();
    seen.line = session.Watch().PlayedLine();
    seen.volume = session.Volume();
    seen.paused = session.Paused();
    seen.muted = session.MutedChannels();
    seen.channel_samples = session.ChannelSamples().size();
    for (const platform::Opl2ChannelSamples& sample : session.ChannelSamples()) {
      seen.channel0_peak = std::max(seen.channel0_peak, std::abs(int{sample[0]}));
    }
    seen.heard.push_back(heard_at);
  };
  return listeners;
}

std::vector<float> RenderFrames(LivePlayback& live, size_t frames, size_t block = 2'048) {
  std::vector<float> out;
  std::vector<float> buffer(block);
  while (out.size() < frames) {
    live.Render(std::span(buffer).first(std::min(block, frames - out.size())));
    out.insert(out.end(), buffer.begin(),
               buffer.begin() + static_cast<std::ptrdiff_t>(std::min(block, frames - out.size())));
  }
  return out;
}

// One frame: the commands posted are applied and the listeners see where they led.
void Nudge(LivePlayback& live) {
  float frame = 0;
  live.Render(std::span(&frame, 1));
}

LiveBounds PlayMs(uint64_t ms) {
  LiveBounds bounds;
  bounds.play_ms = ms;
  return bounds;
}

LiveBounds Ticks(uint64_t ticks) {
  LiveBounds bounds;
  bounds.ticks = ticks;
  return bounds;
}

// Odd block sizes, the bound cutting a block: the stream's samples at full scale 1.0 and exactly
// the bound's frames of them, silence after.
TEST(LivePlaybackTest, TheDeviceHearsTheStreamUpToTheBound) {
  Session session(IntroTune());
  PcmStream stream(session, kRate);
  std::vector<float> expected(kRate * 2);
  ASSERT_EQ(stream.Render(expected), expected.size());

  for (const size_t block : {size_t{1'000}, size_t{4'096}, size_t{77}}) {
    SCOPED_TRACE(block);
    Seen seen;
    LivePlayback live({IntroTune()}, PlayMs(2'000), kRate, {}, Watching(seen));
    ASSERT_TRUE(live.Begin());
    const std::vector<float> heard = RenderFrames(live, expected.size() + 3'000, block);
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_FLOAT_EQ(heard[i], expected[i] / 32'768.0f) << "frame " << i;
    }
    EXPECT_TRUE(std::all_of(heard.begin() + static_cast<std::ptrdiff_t>(expected.size()),
                            heard.end(), [](float s) { return s == 0.0f; }));
    EXPECT_TRUE(live.Finished());
    EXPECT_EQ(seen.ended, 1);
  }
}

// The intro's tune ticks at 18.2 Hz: 10 s are 182 ticks.
TEST(LivePlaybackTest, CommandsActBetweenRenders) {
  Seen seen;
  LivePlayback live({IntroTune(), IntroTune()}, {}, kRate, {}, Watching(seen));
  ASSERT_TRUE(live.Begin());
  RenderFrames(live, kRate);
  const uint64_t ticks = seen.ticks;

  // Paused, the music's time stands while the notes sounding go on sounding.
  live.Post(LiveCommand::kPause);
  const std::vector<float> paused = RenderFrames(live, kRate);
  EXPECT_TRUE(seen.paused);
  EXPECT_EQ(seen.ticks, ticks);
  EXPECT_TRUE(std::any_of(paused.begin(), paused.end(), [](float s) { return s != 0.0f; }));
  live.Post(LiveCommand::kSeekForward);  // ignored while paused
  live.Post(LiveCommand::kPause);
  RenderFrames(live, kRate / 10);
  EXPECT_FALSE(seen.paused);
  EXPECT_LT(seen.ticks, ticks + 10);

  // Seeks: 10 s of ticks on and back, exactly; the next order entry as played from its first
  // line, and back to the one before.
  const uint64_t before_seek = seen.ticks;
  live.Post(LiveCommand::kSeekForward);
  Nudge(live);
  EXPECT_EQ(seen.ticks, before_seek + 182);
  live.Post(LiveCommand::kSeekBack);
  Nudge(live);
  EXPECT_EQ(seen.ticks, before_seek);
  const uint16_t entry = seen.order_pos;
  live.Post(LiveCommand::kNextEntry);
  Nudge(live);
  EXPECT_NE(seen.order_pos, entry);
  EXPECT_EQ(seen.line, 0);
  live.Post(LiveCommand::kPreviousEntry);
  Nudge(live);
  EXPECT_EQ(seen.order_pos, entry);
  EXPECT_EQ(seen.line, 0);

  // The volume moves in steps of 4 within 0..64, and stays for the next tune.
  for (int i = 0; i < 3; ++i) live.Post(LiveCommand::kVolumeUp);
  live.Post(LiveCommand::kVolumeDown);
  Nudge(live);
  EXPECT_EQ(seen.volume, 60);
  live.Post(LiveCommand::kNextTune);
  Nudge(live);
  EXPECT_EQ(seen.tune, 1u);
  EXPECT_EQ(seen.volume, 60);
  EXPECT_EQ(seen.ticks, 0u);
  for (int i = 0; i < 20; ++i) live.Post(LiveCommand::kVolumeDown);
  Nudge(live);
  EXPECT_EQ(seen.volume, 0);
}

// Commands posted from another thread while the device's thread renders: none is lost, each
// applied between two renders.
TEST(LivePlaybackTest, CommandsFromAnotherThreadAreAllApplied) {
  Seen seen;
  LivePlayback live({IntroTune()}, {}, kRate, {}, Watching(seen));
  ASSERT_TRUE(live.Begin());
  std::thread poster([&live] {
    for (int i = 0; i < 8; ++i) {
      live.Post(LiveCommand::kVolumeDown);
      std::this_thread::yield();
    }
  });
  std::vector<float> block(480);
  for (int i = 0; i < 20; ++i) live.Render(block);
  poster.join();
  Nudge(live);
  EXPECT_EQ(seen.volume, 64 - 8 * kVolumeStep);
}

// A tune that does not start is reported and passed over; the tunes play in a row, back to the
// one before, and next on the last one ends the playing; with none that starts, Begin says so.
TEST(LivePlaybackTest, TunesPlayInARow) {
  const std::vector<uint8_t> not_a_tune = {'N', 'O', 'P', 'E'};
  const SessionTune looping = MemoryTune(tuneplay_live_test::FadingTune(0x01));
  Seen seen;
  LivePlayback live({MemoryTune(not_a_tune), looping, looping}, Ticks(10), kRate, {},
                    Watching(seen));
  ASSERT_TRUE(live.Begin());
  EXPECT_EQ(seen.failed, (std::vector<std::pair<size_t, player::PlayResult>>{{0, 3}}));
  RenderFrames(live, kRate / 5 + 2'000);  // ten ticks at 50 Hz, then the next tune
  EXPECT_EQ(seen.tune, 2u);
  live.Post(LiveCommand::kPreviousTune);
  Nudge(live);
  EXPECT_EQ(seen.tune, 1u);
  EXPECT_EQ(seen.started, (std::vector<size_t>{1, 2, 1}));
  live.Post(LiveCommand::kNextTune);
  live.Post(LiveCommand::kNextTune);
  std::vector<float> after(1'000, 1.0f);
  live.Render(after);
  EXPECT_TRUE(live.Finished());
  EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](float s) { return s == 0.0f; }));

  Seen none;
  LivePlayback nothing({MemoryTune(not_a_tune)}, {}, kRate, {}, Watching(none));
  EXPECT_FALSE(nothing.Begin());
  EXPECT_TRUE(nothing.Finished());
  EXPECT_EQ(none.failed.size(), 1u);
}

// A block is heard the latency after its render, its end the block's length later; near a bound
// by ticks it is rendered in short slices, each heard in its turn, and the bound's tick is the
// last one played.
TEST(LivePlaybackTest, EachBlockIsHeardALatencyAfterItsRender) {
  const auto latency = std::chrono::milliseconds(40);
  const Clock::time_point now{std::chrono::seconds(100)};
  std::vector<float> block(2'400);  // 50 ms
  const auto micros = [&](Clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::microseconds>(at - now).count();
  };

  Seen seen;
  LivePlayback live({IntroTune()}, {}, kRate, latency, Watching(seen));
  ASSERT_TRUE(live.Begin());
  live.Render(block, now);
  ASSERT_EQ(seen.heard.size(), 1u);
  EXPECT_EQ(micros(seen.heard.back()), 90'000);

  Seen near;
  LivePlayback bounded({MemoryTune(tuneplay_live_test::FadingTune(0x01))}, Ticks(2), kRate, latency,
                       Watching(near));
  ASSERT_TRUE(bounded.Begin());
  bounded.Render(block, now);
  EXPECT_TRUE(bounded.Finished());
  EXPECT_EQ(near.ticks, 2u);
  ASSERT_GE(near.heard.size(), 2u);
  EXPECT_TRUE(std::is_sorted(near.heard.begin(), near.heard.end()));
  EXPECT_EQ(micros(near.heard.front()), 40'000 + 256'000'000 / kRate);
  // Two ticks at 50 Hz, then at most one slice.
  EXPECT_LE(micros(near.heard.back()), 40'000 + 40'000 + 256'000'000 / kRate);
}

// Muting acts on the heard mix from the next block on and holds for the next tune; the tap
// still sees a muted channel's own output; all nine muted is silence.
TEST(LivePlaybackTest, MutedChannelsLeaveTheHeardMixAlone) {
  Seen seen;
  LivePlayback live({IntroTune(), IntroTune()}, {}, kRate, {}, Watching(seen));
  live.TapChannels(true);
  ASSERT_TRUE(live.Begin());
  const std::vector<float> before = RenderFrames(live, kRate);
  EXPECT_GT(seen.channel_samples, 0u);
  EXPECT_EQ(seen.muted, 0);
  const auto loudest = [](const std::vector<float>& sound) {
    float peak = 0;
    for (const float sample : sound) peak = std::max(peak, std::abs(sample));
    return peak;
  };
  ASSERT_GT(loudest(before), 0.01f);

  live.SetMutedChannels(0x1FF);
  RenderFrames(live, kRate / 10);  // the resampler's tail of what played before
  seen.channel0_peak = 0;
  EXPECT_EQ(loudest(RenderFrames(live, kRate)), 0.0f);
  EXPECT_EQ(seen.muted, 0x1FF);
  EXPECT_GT(seen.channel0_peak, 0);  // channel 0 goes on playing, unheard

  live.SetMutedChannels(0b10);
  live.Post(LiveCommand::kNextTune);
  RenderFrames(live, kRate / 10);
  EXPECT_EQ(seen.tune, 1u);
  EXPECT_EQ(seen.muted, 0b10);
  EXPECT_GT(loudest(RenderFrames(live, kRate)), 0.01f);
}

}  // namespace
}  // namespace playback
