// The host's default audio device (SDL2), opened for one channel of float samples that a source
// makes on the device's own thread, one device buffer at a time; a device with more channels gets
// the same samples on each.
//
// Opened paused, so that the caller can build its source at the device's rate first; Start hands
// the source over and starts the sound. The source runs on SDL's audio thread: it must never wait
// for another thread for long (a short lock is fine).
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace host {

class AudioDevice {
 public:
  // How much sound each device buffer holds. With a picture the sound keeps close to it; music
  // alone may come later for a quarter of the audio thread's wakes (host/audio/README.md has the
  // latencies).
  enum class Buffering { kWithPicture, kMusicOnly };
  using Source = std::function<void(std::span<float> mono)>;

  // Null when there is no device, with SDL's reason (perhaps empty) in `reason`. SDL's log is
  // kept off standard error and its signal handlers out.
  static std::unique_ptr<AudioDevice> Open(Buffering buffering, std::string& reason);
  ~AudioDevice();  // stops the sound; waits for a callback that runs
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  void Start(Source source);

  int Rate() const { return rate_; }
  int BufferFrames() const { return buffer_frames_; }
  // One device buffer: how long a buffer filled now waits before it is heard.
  std::chrono::nanoseconds BufferDuration() const;
  // Any thread. Device buffers that went out late (the callback came more than two buffers after
  // the last): each is a gap heard.
  uint64_t Underruns() const { return underruns_.load(std::memory_order_relaxed); }

 private:
  AudioDevice() = default;
  static void OnDeviceNeedsData(void* self, Uint8* stream, int bytes);
  void Fill(std::span<float> mono);

  SDL_AudioDeviceID device_ = 0;
  int rate_ = 0;
  int channels_ = 1;
  int buffer_frames_ = 0;
  Source source_;

  // Device thread only.
  std::vector<float> mono_;
  bool started_ = false;
  std::chrono::steady_clock::time_point last_callback_{};
  std::atomic<uint64_t> underruns_{0};
};

}  // namespace host
