#include "host/audio/audio_output.h"

#include <algorithm>

#include "host/quiet_stderr.h"
#include "platform/opl2/opl2_timing.h"

namespace host {
namespace {

constexpr int kWantedRate = 48'000;
// With a picture, the smallest buffer the device keeps fed: a larger one halves the audio
// thread's wakes, but the render delay grows with the buffer and the sound falls behind the
// picture. Music alone (tuneplay) takes four times as much: a quarter of the wakes, for a later
// sound that a player's status line and its pause key can bear. What each costs, as
// audio-latency measures it, is in host/audio/README.md.
constexpr int kBufferFramesWithPicture = 512;
constexpr int kBufferFramesMusicOnly = 2'048;
// Margin of the render delay beyond one device buffer: the writes of the stretch being rendered
// have all been made by then.
constexpr platform::EmuTime kRenderMarginNs = 3 * platform::kNsPerMs;

}  // namespace

std::unique_ptr<AudioOutput> AudioOutput::Open(std::function<platform::EmuTime()> now,
                                               Buffering buffering) {
  std::unique_ptr<AudioOutput> output(new AudioOutput());
  output->now_ = std::move(now);
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  SDL_AudioSpec wanted{};
  wanted.freq = kWantedRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples =
      buffering == Buffering::kMusicOnly ? kBufferFramesMusicOnly : kBufferFramesWithPicture;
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
  output->render_ = std::make_unique<AudioRender>(output->device_rate_, output->render_delay_ns_);
  SDL_PauseAudioDevice(output->device_, 0);
  return output;
}

AudioOutput::~AudioOutput() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);  // waits for a running callback
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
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
  render_->Queue(taken_);
  taken_.clear();
  started_ = true;
  render_->Fill(std::span(out, static_cast<size_t>(frames)), now_());
  render_lag_ns_.store(render_->LagNs(), std::memory_order_relaxed);
}

}  // namespace host
