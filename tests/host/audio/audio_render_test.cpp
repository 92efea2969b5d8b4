// AudioRender on a clock of the test's own: the lock holds the render position where it belongs
// whatever the device clock's error, and a render far behind catches up with every write on its
// sample (the music resumes exactly as the chip would sound there), while writes stamped for
// later wait.
#include "host/audio/audio_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/opl2/opl2_timing.h"
#include "playback/polyphase_resampler.h"

namespace {

using host::AudioRender;
using platform::EmuTime;
using platform::SampleWrite;

constexpr int kRate = 48'000;
constexpr size_t kFrames = 512;
constexpr EmuTime kBufferNs = platform::kNsPerSecond * kFrames / kRate;  // 10.67 ms
constexpr EmuTime kDelayNs = kBufferNs + 3 * platform::kNsPerMs;
constexpr EmuTime kSecond = platform::kNsPerSecond;

SampleWrite At(EmuTime time, uint8_t reg, uint8_t value) {
  return {platform::opl2::SampleAt(time), reg, value};
}

bool Silent(const std::vector<float>& buffer) {
  return std::all_of(buffer.begin(), buffer.end(), [](float x) { return x == 0.0f; });
}

// The device calls back once a buffer by its own clock; `error` is how fast that clock runs
// against the machine's (a crystal's 0.1 %; SDL's dummy driver's 6 %). The position at each call
// stays well short of a catch-up, and settles where it belongs as the lock learns the error
// (the last 20 s of 150).
TEST(AudioRender, LockSettlesThePositionWhereItBelongsWhateverTheDeviceClock) {
  for (const double error : {0.001, -0.001, 0.06, -0.02}) {
    AudioRender render(kRate, kDelayNs);
    std::vector<float> buffer(kFrames);
    const double advance = kBufferNs / (1 + error);  // machine time between two calls
    constexpr int kCalls = 14'062;                   // 150 s
    double now = kSecond;
    double worst_ms = 0;
    double settled_ms = 0;
    for (int call = 0; call < kCalls; ++call) {
      render.Fill(buffer, static_cast<EmuTime>(now));
      now += advance;
      const double lag_ms = std::fabs(render.LagNs()) / 1e6;
      worst_ms = std::max(worst_ms, lag_ms);
      if (call >= kCalls - 1'875) settled_ms = std::max(settled_ms, lag_ms);
    }
    EXPECT_LT(worst_ms, 40.0) << "device clock error " << error;
    EXPECT_LT(settled_ms, 0.2) << "device clock error " << error;
  }
}

// The machine run forward: its writes come stamped up to 10 s ahead of the render (thousands of
// them, for one tone whose pitch moves every 3 ms and whose level decays), then its clock jumps.
TEST(AudioRender, FarBehindCatchesUpWithEveryWriteOnItsSample) {
  std::vector<SampleWrite> writes;
  const EmuTime start = kSecond;
  // Channel 0: the carrier alone (the modulator fully attenuated), instant attack, slow decay.
  const uint8_t voice[][2] = {{0x20, 0x01}, {0x23, 0x01}, {0x40, 0x3F}, {0x43, 0x00},
                              {0x60, 0xF0}, {0x63, 0xF1}, {0x80, 0x0F}, {0x83, 0xFF}};
  for (const auto& w : voice) writes.push_back(At(start + 100'000, w[0], w[1]));
  writes.push_back(At(2 * kSecond, 0xB0, 0x31));  // key on, block 4
  for (EmuTime t = 2 * kSecond; t < 11 * kSecond; t += 3 * platform::kNsPerMs) {
    writes.push_back(At(t, 0xA0, static_cast<uint8_t>(0x40 + t / platform::kNsPerMs % 97)));
  }
  ASSERT_GT(writes.size(), 3'000u);

  AudioRender render(kRate, kDelayNs);
  std::vector<float> buffer(kFrames);
  EmuTime now = start;
  render.Fill(buffer, now);
  render.Queue(writes);
  for (int call = 0; call < 20; ++call) {  // the key-on lies 0.8 s ahead: nothing sounds yet
    now += kBufferNs;
    render.Fill(buffer, now);
    ASSERT_TRUE(Silent(buffer)) << call;
  }

  now = 11 * kSecond + 200 * platform::kNsPerMs;  // the clock jumps 10 s
  int silent_calls = 0;
  for (render.Fill(buffer, now); Silent(buffer); render.Fill(buffer, now)) {
    ASSERT_LT(++silent_calls, 1'000);
    now += kBufferNs;
  }
  const uint64_t resumed = platform::opl2::SampleAt(now - kDelayNs);
  EXPECT_GE(render.Position(), resumed);
  EXPECT_LE(render.Position(), resumed + kFrames * 11 / 10);

  // The same writes on a chip that played every sample from where the render began (the chip's
  // envelope clock counts from there), resampled from the resumed sample on.
  const uint64_t began = platform::opl2::SampleAt(start - kDelayNs);
  platform::TimedChip reference;
  reference.JumpTo(began);
  reference.Queue(writes);
  std::vector<int16_t> skipped(resumed - began);
  reference.Render(skipped);
  std::vector<int16_t> samples(kFrames * 11 / 10 + 32);
  reference.Render(samples);
  playback::PolyphaseResampler resampler(
      playback::PolyphaseResampler::DesignFor(platform::opl2::kNativeRateHz, kRate));
  resampler.SetStep(platform::opl2::kNativeRateHz / kRate);
  std::vector<float> native(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) native[i] = samples[i] / 32768.0f;
  resampler.Push(native);
  std::vector<float> expected(kFrames);
  ASSERT_EQ(resampler.Read(expected), kFrames);

  const float peak = *std::max_element(expected.begin(), expected.end());
  // The tone still sounds, 30 dB under its level at the key-on 9 s before (0.125).
  ASSERT_GT(peak, 0.001f);
  EXPECT_LT(peak, 0.01f);
  for (size_t i = 0; i < kFrames; ++i) ASSERT_NEAR(buffer[i], expected[i], peak * 0.01f) << i;
  std::printf("caught up 10 s in %d silent buffers\n", silent_calls);
}

}  // namespace
