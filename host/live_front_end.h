// What the real-time front ends (the SDL window, the terminal) share:
// the newest frame handed from the program's thread through a FrameStore, which their input loop
// draws at its own pace, and the music sent to the audio device when there is one.
#pragma once

#include <atomic>

#include "host/frame_store.h"
#include "host/front_end.h"
#include "host/input_loop.h"

namespace host {

class AudioOutput;  // host/audio/audio_output.h

class LiveFrontEnd : public FrontEnd, public InputLoop {
 public:
  // The device the music goes to; null: silent. Set before the run starts.
  void PlayThrough(AudioOutput* audio) { audio_ = audio; }

  // Publishes the frame for TakeInput's loop, or OnProgramIdle, to draw at its own pace. Nothing
  // is woken for it: each looks for frames at its own pace, which saves a wake (and, for a
  // window, a round trip through the display server) 70 times a second.
  void OnRefresh(platform::Machine& machine, uint64_t refresh) override;
  void OnOplWrite(uint8_t reg, uint8_t value, platform::EmuTime time) override;

  // Any thread: the number of the last refresh published (0 before the first), and the machine's
  // clock when it was (a retrace's observers run on time or a little late, never early).
  uint64_t LastRefresh() const { return last_refresh_.load(std::memory_order_relaxed); }
  platform::EmuTime LastRefreshTime() const {
    return last_refresh_time_.load(std::memory_order_relaxed);
  }

 protected:
  FrameStore frames_;

 private:
  AudioOutput* audio_ = nullptr;
  std::atomic<uint64_t> last_refresh_{0};
  std::atomic<platform::EmuTime> last_refresh_time_{0};
};

}  // namespace host
