#include "host/audio/audio_render.h"

#include <algorithm>
#include <cmath>

#include "platform/opl2/opl2_timing.h"

namespace host {
namespace {

constexpr double kNativeRate = platform::opl2::kNativeRateHz;  // 49,715.9 Hz
// Native samples rendered at a time: a device buffer's worth fits in one; a catch-up looks at
// its time budget after each.
constexpr size_t kBlockSamples = 4096;
// Lock of the render position to the real clock: ratio correction per second of lag up to a fine
// limit (inaudible, enough for any crystal), and the smoothing of the measured lag over
// callbacks. A device whose clock is far off real time (SDL's dummy and disk drivers sleep whole
// milliseconds per buffer, 6 % fast) gets a steeper, audible correction beyond a lag of 4 ms.
constexpr double kCorrectionPerSecond = 0.5;
constexpr double kMaxFineCorrection = 0.002;
constexpr double kFineLagSeconds = 0.004;
constexpr double kCoarseCorrectionPerSecond = 2.0;
constexpr double kMaxCoarseCorrection = 0.1;
constexpr double kLagSmoothing = 0.05;
// The lock's memory of the device's clock error: the lag integrated over time (per second of lag
// and second of time), so that the render position settles where it belongs instead of a steady
// lag that makes up the error (SDL's dummy driver's 6 % would need 30 ms). Overdamped with the
// fine correction above.
constexpr double kClockErrorPerSecondSquared = 0.05;
// Full scale of the chip's 16-bit output.
constexpr float kSampleScale = 1.0f / 32768.0f;

}  // namespace

AudioRender::AudioRender(int device_rate, platform::EmuTime render_delay_ns)
    : device_rate_(std::max(1, device_rate)),
      render_delay_ns_(render_delay_ns),
      resampler_(playback::PolyphaseResampler::DesignFor(kNativeRate, device_rate_)),
      block_(kBlockSamples),
      block_float_(kBlockSamples) {
  resampler_.SetStep(kNativeRate / device_rate_);
}

void AudioRender::Queue(std::span<const platform::SampleWrite> writes) {
  chip_.Queue(writes);
}

void AudioRender::Fill(std::span<float> out, platform::EmuTime now) {
  // Where the render position belongs: the sample of the time one render delay ago.
  const platform::EmuTime target_time = now > render_delay_ns_ ? now - render_delay_ns_ : 0;
  const uint64_t target = platform::opl2::SampleAt(target_time);
  auto lag = [&] {
    return static_cast<int64_t>(target_time) -
           static_cast<int64_t>(platform::opl2::TimeOfSample(chip_.Position()));
  };
  if (!started_) {
    chip_.JumpTo(target);
    started_ = true;
  }
  const double buffer_seconds = static_cast<double>(out.size()) / device_rate_;
  if (catching_up_ || lag() > kCatchUpNs) {
    catching_up_ = true;
    const auto budget = std::chrono::nanoseconds(static_cast<int64_t>(0.5e9 * buffer_seconds));
    if (!CatchUp(target, budget)) {
      std::fill(out.begin(), out.end(), 0.0f);
      lag_ns_ = lag();
      return;
    }
    catching_up_ = false;
    resampler_.Reset();  // the music resumes here, not from the samples before the gap
    smoothed_lag_ns_ = 0;
  } else if (lag() < -kCatchUpNs) {
    // Far ahead (a device that ran fast for a long time): start again where it belongs.
    chip_.JumpTo(target);
    smoothed_lag_ns_ = 0;
  } else {
    smoothed_lag_ns_ += (static_cast<double>(lag()) - smoothed_lag_ns_) * kLagSmoothing;
  }
  resampler_.SetStep(Step(smoothed_lag_ns_, buffer_seconds));
  // Taken before this buffer's samples are made: afterwards the position is a buffer ahead of
  // where it belongs by construction, which says nothing of how well it keeps to the clock.
  lag_ns_ = lag();
  Render(resampler_.InputWanted(out.size()));
  const size_t made = resampler_.Read(out);
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(made), out.end(), 0.0f);
}

bool AudioRender::CatchUp(uint64_t target, std::chrono::nanoseconds budget) {
  const auto deadline = std::chrono::steady_clock::now() + budget;
  while (chip_.Position() < target) {
    const size_t run =
        static_cast<size_t>(std::min<uint64_t>(target - chip_.Position(), kBlockSamples));
    chip_.Render(std::span(block_).first(run));
    if (chip_.Position() < target && std::chrono::steady_clock::now() >= deadline) return false;
  }
  return true;
}

// Input samples per device sample. Behind: a little more input per output sample, and the reverse.
double AudioRender::Step(double lag_ns, double buffer_seconds) {
  const double lag_seconds = lag_ns * 1e-9;
  double correction =
      std::clamp(lag_seconds * kCorrectionPerSecond, -kMaxFineCorrection, kMaxFineCorrection);
  const double beyond = std::fabs(lag_seconds) - kFineLagSeconds;
  if (beyond > 0) {
    correction += std::copysign(std::min(beyond * kCoarseCorrectionPerSecond, kMaxCoarseCorrection),
                                lag_seconds);
  }
  clock_error_ =
      std::clamp(clock_error_ + lag_seconds * kClockErrorPerSecondSquared * buffer_seconds,
                 -kMaxCoarseCorrection, kMaxCoarseCorrection);
  correction += clock_error_;
  return kNativeRate * (1.0 + correction) / device_rate_;
}

void AudioRender::Render(size_t samples) {
  while (samples > 0) {
    const size_t run = std::min(samples, kBlockSamples);
    chip_.Render(std::span(block_).first(run));
    for (size_t i = 0; i < run; ++i) block_float_[i] = block_[i] * kSampleScale;
    resampler_.Push(std::span(block_float_).first(run));
    samples -= run;
  }
}

}  // namespace host
