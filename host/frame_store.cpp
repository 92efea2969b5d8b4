#include "host/frame_store.h"

#include <algorithm>

namespace host {

uint32_t Frame::Rgb(uint8_t index) const {
  const uint8_t* entry = &dac[index * 3];
  return uint32_t{WidenDac(entry[0] & 0x3F)} << 16 | uint32_t{WidenDac(entry[1] & 0x3F)} << 8 |
         WidenDac(entry[2] & 0x3F);
}

void FrameStore::Publish(const platform::Machine& machine, uint64_t refresh) {
  const std::array<uint8_t, 768> dac = machine.DacSnapshot();
  std::span<const uint8_t> pixels = machine.FrameBuffer();
  std::lock_guard lock(mutex_);
  newest_.refresh = refresh;
  newest_.video_mode = machine.VideoMode();
  std::copy_n(pixels.begin(), std::min(pixels.size(), newest_.pixels.size()),
              newest_.pixels.begin());
  newest_.dac = dac;
}

bool FrameStore::TakeIfNewer(Frame& frame) const {
  std::lock_guard lock(mutex_);
  if (newest_.refresh == frame.refresh) return false;
  frame = newest_;
  return true;
}

}  // namespace host
