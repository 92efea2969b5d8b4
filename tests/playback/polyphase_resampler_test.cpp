// PolyphaseResampler: a sine sweep through the chip's rate to the device rates (passband, images
// and aliases in the audible band), DC gain, a ratio change without a click, and the input taken
// matching the ratio over a long run.
//
// For the record, libsamplerate's SRC_SINC_FASTEST (the live path's resampler before this one)
// in the same sweep: images and aliases 102 dB under the tone, but 6.3 dB down at 20 kHz to
// 48 kHz and 4.1 dB down at 18 kHz to 44.1 kHz (its passband is 80 % of the output's band).
#include "playback/polyphase_resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "platform/opl2/opl2_timing.h"
#include "tests/playback/tone_spectrum.h"

namespace {

using playback::PolyphaseResampler;

constexpr double kChipRate = platform::opl2::kNativeRateHz;  // 49,715.9 Hz
using test_support::kAmplitude;
using test_support::Measure;
using test_support::Sine;
using test_support::Spectrum;

std::vector<float> Resample(PolyphaseResampler& resampler, const std::vector<float>& in,
                            size_t frames) {
  resampler.Push(in);
  std::vector<float> out(frames);
  EXPECT_EQ(resampler.Read(out), frames);
  return out;
}

TEST(PolyphaseResampler, SweepToTheChipsNyquistIsFlatAndCleanInTheAudibleBand) {
  struct Case {
    double device_rate;
    double band_hz;  // flat to here, and no image or alias lands below it
  };
  constexpr double kRippleDb = 0.01;
  constexpr double kSpurDb = -130;
  const Case cases[] = {{48'000, 20'000}, {44'100, 20'000}, {96'000, 20'000}};
  constexpr size_t kSettle =
      128;  // outputs before the measurement: the filter's start from silence
  constexpr size_t kMeasured = 16'384;
  // The sweep, finer where images of the tones above 21 kHz enter the band at 48 kHz.
  std::vector<double> tones;
  for (double hz = 50; hz < 24'800; hz += 197) tones.push_back(hz);
  for (double hz = 20'500; hz < 22'500; hz += 31) tones.push_back(hz);
  tones.push_back(24'800);
  for (const Case& c : cases) {
    double worst_ripple = 0;
    double worst_spur = -240;
    PolyphaseResampler resampler(PolyphaseResampler::DesignFor(kChipRate, c.device_rate));
    resampler.SetStep(kChipRate / c.device_rate);
    for (const double hz : tones) {
      resampler.Reset();
      const size_t in_count =
          static_cast<size_t>((kSettle + kMeasured) * kChipRate / c.device_rate) + 64;
      std::vector<float> out =
          Resample(resampler, Sine(hz, kChipRate, in_count), kSettle + kMeasured);
      out.erase(out.begin(), out.begin() + kSettle);
      const Spectrum spectrum = Measure(out, c.device_rate, hz, c.band_hz);
      if (hz <= c.band_hz) worst_ripple = std::max(worst_ripple, std::fabs(spectrum.tone_db));
      worst_spur = std::max(worst_spur, spectrum.spur_db);
      EXPECT_LE(spectrum.spur_db, kSpurDb) << c.device_rate << " Hz, tone " << hz << " Hz";
      if (hz <= c.band_hz) {
        EXPECT_LE(std::fabs(spectrum.tone_db), kRippleDb) << c.device_rate << " Hz, tone " << hz;
      }
    }
    std::printf("%.0f Hz: passband within %.3f dB to %.0f Hz, images and aliases %.1f dB\n",
                c.device_rate, worst_ripple, c.band_hz, worst_spur);
  }
}

TEST(PolyphaseResampler, ConstantInputComesOutUnchangedAtAnyStep) {
  for (const double step : {kChipRate / 48'000, kChipRate / 44'100, 0.5, 1.0, 1.1, 0.3777}) {
    PolyphaseResampler resampler;
    resampler.SetStep(step);
    std::vector<float> out = Resample(resampler, std::vector<float>(4'000, 0.5f), 1'000);
    // From the first output whose whole window holds input, not the silence before it.
    for (size_t i = static_cast<size_t>(16 / step) + 1; i < out.size(); ++i) {
      ASSERT_NEAR(out[i], 0.5f, 1e-6f) << step << " " << i;
    }
  }
}

// The lock changes the step between device buffers: the fine correction by 0.2 %, the coarse one
// by up to 10 %. The output goes on from where it was, with no sample jump beyond the tone's own.
TEST(PolyphaseResampler, StepChangesMidStreamWithoutAJump) {
  constexpr double kToneHz = 1'000;
  constexpr double kDeviceRate = 48'000;
  const double nominal = kChipRate / kDeviceRate;
  const std::vector<float> in = Sine(kToneHz, kChipRate, 20'000);
  PolyphaseResampler resampler;
  resampler.Push(in);
  std::vector<float> out;
  for (const double change : {1.0, 1.002, 0.998, 1.1, 0.9, 1.0}) {
    resampler.SetStep(nominal * change);
    std::vector<float> buffer(512);
    ASSERT_EQ(resampler.Read(buffer), buffer.size());
    out.insert(out.end(), buffer.begin(), buffer.end());
  }
  // The largest step between samples that the tone has at its highest pitch (10 % up).
  const double largest =
      2 * kAmplitude * std::sin(std::numbers::pi * kToneHz * 1.1 / kDeviceRate) * 1.001;
  for (size_t i = 32; i + 1 < out.size(); ++i) {
    ASSERT_LE(std::fabs(out[i + 1] - out[i]), largest) << i;
  }
}

// A device asks for 512 frames at a time; the render gives exactly the input asked for. Over a
// minute the input taken is the outputs times the step, to within the filter's length, and each
// read makes every frame asked for.
TEST(PolyphaseResampler, InputTakenMatchesTheStepOverALongRun) {
  for (const double step : {kChipRate / 48'000, kChipRate / 44'100, kChipRate / 48'000 * 1.002,
                            kChipRate / 48'000 * 0.9}) {
    PolyphaseResampler resampler;
    resampler.SetStep(step);
    constexpr size_t kFrames = 512;
    constexpr size_t kBuffers = 5'625;  // 60 s at 48 kHz
    std::vector<float> buffer(kFrames);
    size_t pushed = 0;
    for (size_t b = 0; b < kBuffers; ++b) {
      const size_t wanted = resampler.InputWanted(kFrames);
      resampler.Push(std::vector<float>(wanted, 0.25f));
      pushed += wanted;
      ASSERT_EQ(resampler.InputWanted(kFrames), 0u);
      ASSERT_EQ(resampler.Read(buffer), kFrames) << step << " buffer " << b;
    }
    EXPECT_NEAR(static_cast<double>(pushed), kBuffers * kFrames * step, 32) << step;
  }
}

}  // namespace
