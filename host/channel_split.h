// The chip's nine channels one by one, for views: nine chips of their own, each given every
// register write the real one gets except the keys of the other channels (B0h-B8h bit 5, and the
// drum keys of BDh that belong to other channels), so that chip k sounds channel k alone.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/opl2/timed_chip.h"

namespace host {

inline constexpr int kChipChannels = 9;

class ChannelSplit {
 public:
  // A write that lands before `sample` (of the same count as the samples rendered).
  void Write(uint8_t reg, uint8_t value, uint64_t sample);
  // The next `count` samples of each channel, into `out[k]` (resized to `count`).
  void Render(size_t count, std::array<std::vector<int16_t>, kChipChannels>& out);

 private:
  std::array<platform::TimedChip, kChipChannels> chips_;
  std::array<std::vector<platform::SampleWrite>, kChipChannels> pending_;  // not yet queued
};

}  // namespace host
