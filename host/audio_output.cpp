#include "host/audio_output.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>

#include "host/quiet_stderr.h"
#include "platform/opl2/opl2_timing.h"

namespace host {
namespace {

constexpr int kWantedRate = 48'000;
// 10.7 ms at 48 kHz. 1,024 frames would halve the audio thread's wakes, but the render delay
// grows with the buffer: audio-latency measured 40 ms to the device plus 21 ms to the ear, over
// the 50 ms that a key's sound may take.
constexpr int kWantedBufferFrames = 512;
// Native samples rendered per resampler request: 1.3 ms, so the render position never runs far
// ahead of what the device needs.
constexpr size_t kBlockSamples = 64;
constexpr double kNativeRate = platform::opl2::kNativeRateHz;  // 49,715.9 Hz
// Margin of the render delay beyond one device buffer: the writes of the stretch being rendered
// have all been made by then.
constexpr platform::EmuTime kRenderMarginNs = 3 * platform::kNsPerMs;
// A render position further than this from where it belongs (a stalled device, a suspended
// host) jumps there instead of catching up by pitch.
constexpr double kResyncNs = 100e6;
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

std::unique_ptr<AudioOutput> AudioOutput::Open(std::function<platform::EmuTime()> now) {
  std::unique_ptr<AudioOutput> output(new AudioOutput());
  output->now_ = std::move(now);
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  SDL_AudioSpec wanted{};
  wanted.freq = kWantedRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = kWantedBufferFrames;
  wanted.callback = &AudioOutput::OnDeviceNeedsData;
  wanted.userdata = output.get();
  SDL_AudioSpec obtained{};
  output->device_ =
      SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (output->device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  output->device_rate_ = obtained.freq;
  output->device_channels_ = std::max<int>(1, obtained.channels);
  output->device_buffer_frames_ = obtained.samples;
  output->render_delay_ns_ =
      static_cast<platform::EmuTime>(1e9 * obtained.samples / obtained.freq) + kRenderMarginNs;
  output->ratio_ = obtained.freq / kNativeRate;

  int error = 0;
  output->resampler_ = src_callback_new(&AudioOutput::OnResamplerNeedsInput, SRC_SINC_FASTEST, 1,
                                        &error, output.get());
  if (output->resampler_ == nullptr) return nullptr;  // the destructor closes the device
  output->block_.resize(kBlockSamples);
  output->block_float_.resize(kBlockSamples);
  SDL_PauseAudioDevice(output->device_, 0);
  return output;
}

AudioOutput::~AudioOutput() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);  // waits for a running callback
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (resampler_ != nullptr) src_delete(resampler_);
}

double AudioOutput::LatencyMs() const {
  return render_delay_ns_ / 1e6 + 1e3 * device_buffer_frames_ / std::max(1, device_rate_);
}

void AudioOutput::Write(uint8_t reg, uint8_t value, platform::EmuTime time) {
  std::lock_guard lock(incoming_mutex_);
  incoming_.push_back({platform::opl2::SampleAt(time), reg, value});
}

void AudioOutput::OnDeviceNeedsData(void* self, Uint8* stream, int bytes) {
  auto& output = *static_cast<AudioOutput*>(self);
  const int channels = output.device_channels_;
  const int frames = bytes / static_cast<int>(sizeof(float)) / channels;
  auto* out = reinterpret_cast<float*>(stream);
  if (channels == 1) {
    output.Fill(out, frames);
    return;
  }
  output.mono_.resize(static_cast<size_t>(frames));
  output.Fill(output.mono_.data(), frames);
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) out[i * channels + c] = output.mono_[i];
  }
}

long AudioOutput::OnResamplerNeedsInput(void* self, float** data) {
  auto& output = *static_cast<AudioOutput*>(self);
  output.RenderBlock();
  *data = output.block_float_.data();
  return static_cast<long>(kBlockSamples);
}

void AudioOutput::Fill(float* out, int frames) {
  // A callback more than two buffers after the last: the device ran dry in between.
  const auto called = std::chrono::steady_clock::now();
  const auto buffer =
      std::chrono::nanoseconds(1'000'000'000LL * frames / std::max(1, device_rate_));
  if (started_ && called - last_callback_ > 2 * buffer) {
    underruns_.fetch_add(1, std::memory_order_relaxed);
  }
  last_callback_ = called;
  {
    std::lock_guard lock(incoming_mutex_);
    taken_.swap(incoming_);
  }
  chip_.Queue(taken_);
  taken_.clear();
  // Where the render position belongs: the sample of the time one render delay ago.
  const platform::EmuTime now = now_();
  const platform::EmuTime target = now > render_delay_ns_ ? now - render_delay_ns_ : 0;
  if (!started_) {
    chip_.JumpTo(platform::opl2::SampleAt(target));
    started_ = true;
  }
  // Positive: the render position is behind.
  const double lag = static_cast<double>(target) -
                     static_cast<double>(platform::opl2::TimeOfSample(chip_.Position()));
  if (std::fabs(lag) > kResyncNs) {
    chip_.JumpTo(platform::opl2::SampleAt(target));
    smoothed_lag_ns_ = 0;
  } else {
    smoothed_lag_ns_ += (lag - smoothed_lag_ns_) * kLagSmoothing;
  }
  // Behind: take a little more input per output sample (a smaller ratio), and the reverse.
  const double lag_seconds = smoothed_lag_ns_ * 1e-9;
  double correction =
      std::clamp(lag_seconds * kCorrectionPerSecond, -kMaxFineCorrection, kMaxFineCorrection);
  const double beyond = std::fabs(lag_seconds) - kFineLagSeconds;
  if (beyond > 0) {
    correction += std::copysign(std::min(beyond * kCoarseCorrectionPerSecond, kMaxCoarseCorrection),
                                lag_seconds);
  }
  const double buffer_seconds = static_cast<double>(frames) / std::max(1, device_rate_);
  clock_error_ =
      std::clamp(clock_error_ + lag_seconds * kClockErrorPerSecondSquared * buffer_seconds,
                 -kMaxCoarseCorrection, kMaxCoarseCorrection);
  correction += clock_error_;
  ratio_ = device_rate_ / kNativeRate / (1.0 + correction);
  const long made = src_callback_read(resampler_, ratio_, frames, out);
  if (made < frames) underruns_.fetch_add(1, std::memory_order_relaxed);
  for (long i = std::max(0L, made); i < frames; ++i) out[i] = 0.0f;
  render_lag_ns_.store(static_cast<int64_t>(target) -
                           static_cast<int64_t>(platform::opl2::TimeOfSample(chip_.Position())),
                       std::memory_order_relaxed);
}

void AudioOutput::RenderBlock() {
  chip_.Render(block_);
  for (size_t i = 0; i < kBlockSamples; ++i) block_float_[i] = block_[i] * kSampleScale;
}

}  // namespace host
