/*
 * Passes each retrace's picture to the frame store, noting its number and time, and sends chip
 * writes to the audio device when one is set.
 */
#include "host/live_front_end.h"

#include "host/audio/audio_output.h"

namespace host {

void LiveFrontEnd::OnRefresh(platform::Machine& machine, uint64_t refresh) {
  frames_.Publish(machine, refresh);
  last_refresh_time_.store(machine.Now(), std::memory_order_relaxed);
  last_refresh_.store(refresh, std::memory_order_relaxed);
}

void LiveFrontEnd::OnOplWrite(uint8_t reg, uint8_t value, platform::EmuTime time) {
  if (audio_ != nullptr) audio_->Write(reg, value, time);
}

}  // namespace host
