// The emulated AdLib card's sound through the host's default audio device (SDL2).
//
// The program's thread hands every OPL2 register write over with the emulated time at which the
// program made it (the real clock: nanoseconds of the host's steady clock since power-on). The
// device's own thread runs the chip through an AudioRender (audio_render.h): it renders native
// samples (49,715.9 Hz) for the stretch of emulated time that ends the render delay before
// "now", applies each write exactly at the sample where it belongs, and resamples to the device
// rate with the playback layer's polyphase filter (polyphase_resampler.h).
//
// Latency, by construction: a write made at time t is rendered when the render position reaches
// t, which trails the real clock by the render delay, and is heard one device buffer after that
// render: delay + buffer, about 13 + 11 = 24 ms at 48 kHz with 512-frame buffers (the resampler
// adds 0.6 ms; the device's own buffering adds what the driver keeps). The render position is
// locked to the real clock by a small adjustment of the resampling ratio (at most 0.2 % for a
// real device's clock), so the music's tempo follows the emulated clock and never drifts with
// the device's clock, the window or the display; far behind, the render catches up instead.
//
// Nothing here depends on the window: moving or resizing it cannot starve the audio thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/audio/audio_device.h"
#include "host/audio/audio_render.h"
#include "platform/emu_time.h"
#include "platform/opl2/timed_chip.h"

namespace host {

class AudioOutput {
 public:
  using Buffering = AudioDevice::Buffering;

  // Opens the default audio device and starts it. Null when there is none (SDL's reason in
  // `reason`): the run goes on silent. `now` gives the machine's current emulated time from any
  // thread.
  static std::unique_ptr<AudioOutput> Open(std::function<platform::EmuTime()> now,
                                           std::string& reason,
                                           Buffering buffering = Buffering::kWithPicture);
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Program thread (the machine's OPL2 write observer).
  void Write(uint8_t reg, uint8_t value, platform::EmuTime time);

  int DeviceRate() const { return device_->Rate(); }
  int DeviceBufferFrames() const { return device_->BufferFrames(); }
  // The write-to-sound latency that the buffering gives, in milliseconds.
  double LatencyMs() const;
  // Any thread. Device buffers that went out late: each is a gap heard.
  uint64_t Underruns() const { return device_->Underruns(); }
  // Any thread: as the last device buffer was begun, how far the render position was behind
  // where it belongs (the machine's clock less the render delay), in nanoseconds; negative: ahead.
  int64_t RenderLagNs() const { return render_lag_ns_.load(std::memory_order_relaxed); }
  platform::EmuTime RenderDelay() const { return render_delay_ns_; }

 private:
  AudioOutput() = default;
  void Fill(std::span<float> out);

  std::function<platform::EmuTime()> now_;
  platform::EmuTime render_delay_ns_ = 0;

  std::mutex incoming_mutex_;
  // Program thread -> device thread, each write already placed on its sample.
  std::vector<platform::SampleWrite> incoming_;

  // Device thread only.
  std::unique_ptr<AudioRender> render_;
  std::vector<platform::SampleWrite> taken_;
  std::atomic<int64_t> render_lag_ns_{0};
  std::unique_ptr<AudioDevice> device_;  // last: closed first, its callback done
};

}  // namespace host
