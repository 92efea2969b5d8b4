#include "host/audio/audio_device.h"

#include <algorithm>

#include "host/quiet_stderr.h"

namespace host {
namespace {

constexpr int kWantedRate = 48'000;
// With a picture, the smallest buffer the device keeps fed: a larger one halves the audio
// thread's wakes, but the sound falls behind the picture. Music alone (tuneplay) takes four times
// as much: a quarter of the wakes, for a later sound that a player's status line and its pause
// key can bear. What each costs, as audio-latency measures it, is in host/audio/README.md.
constexpr int kBufferFramesWithPicture = 512;
constexpr int kBufferFramesMusicOnly = 2'048;

void DiscardSdlLog(void*, int, SDL_LogPriority, const char*) {}

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::Open(Buffering buffering, std::string& reason) {
  SDL_LogSetOutputFunction(&DiscardSdlLog, nullptr);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetMainReady();
  std::unique_ptr<AudioDevice> device(new AudioDevice());
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    reason = SDL_GetError();
    return nullptr;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = kWantedRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples =
      buffering == Buffering::kMusicOnly ? kBufferFramesMusicOnly : kBufferFramesWithPicture;
  wanted.callback = &AudioDevice::OnDeviceNeedsData;
  wanted.userdata = device.get();
  SDL_AudioSpec obtained{};
  device->device_ =
      SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device->device_ == 0) {
    reason = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  device->rate_ = obtained.freq;
  device->channels_ = std::max<int>(1, obtained.channels);
  device->buffer_frames_ = obtained.samples;
  return device;
}

AudioDevice::~AudioDevice() {
  SDL_CloseAudioDevice(device_);  // waits for a running callback
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::Start(Source source) {
  SDL_LockAudioDevice(device_);
  source_ = std::move(source);
  SDL_UnlockAudioDevice(device_);
  SDL_PauseAudioDevice(device_, 0);
}

std::chrono::nanoseconds AudioDevice::BufferDuration() const {
  return std::chrono::nanoseconds(1'000'000'000LL * buffer_frames_ / std::max(1, rate_));
}

void AudioDevice::OnDeviceNeedsData(void* self, Uint8* stream, int bytes) {
  auto& device = *static_cast<AudioDevice*>(self);
  const int channels = device.channels_;
  const auto frames = static_cast<size_t>(bytes / static_cast<int>(sizeof(float)) / channels);
  auto* out = reinterpret_cast<float*>(stream);
  if (channels == 1) {
    device.Fill(std::span(out, frames));
    return;
  }
  device.mono_.resize(frames);
  device.Fill(device.mono_);
  for (size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) out[i * channels + c] = device.mono_[i];
  }
}

void AudioDevice::Fill(std::span<float> mono) {
  // A callback more than two buffers after the last: the device ran dry in between.
  const auto called = std::chrono::steady_clock::now();
  const auto buffer = std::chrono::nanoseconds(1'000'000'000LL * static_cast<int64_t>(mono.size()) /
                                               std::max(1, rate_));
  if (started_ && called - last_callback_ > 2 * buffer) {
    underruns_.fetch_add(1, std::memory_order_relaxed);
  }
  last_callback_ = called;
  started_ = true;
  if (source_) {
    source_(mono);
  } else {
    std::fill(mono.begin(), mono.end(), 0.0f);
  }
}

}  // namespace host
