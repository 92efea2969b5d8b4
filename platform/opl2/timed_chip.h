// The OPL2 chip driven by register writes placed on native samples, rendered in blocks.
//
// Render makes the chip's native samples from a render position onward and applies every write
// placed at or before a sample just before that sample is made, so a write lands on its exact
// sample whatever the block sizes. Writes that arrive late (placed behind the render position)
// land before the next sample made. A write made at an emulated time goes on the sample
// opl2::SampleAt gives (opl2_timing.h), the same rule for live audio and for the captures.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/opl2/opl2_chip.h"

namespace platform {

// A register write placed at a native sample: applied, in order, before that sample is made.
struct SampleWrite {
  uint64_t sample;
  uint8_t reg;
  uint8_t value;
};

class TimedChip {
 public:
  // Writes in the order they were made.
  void Queue(std::span<const SampleWrite> writes);
  // Moves the render position (a jump: no samples are made for the ones skipped; the writes
  // placed before the new position still land, in order, before the next sample).
  void JumpTo(uint64_t sample) { position_ = sample; }
  // The native sample the next Render starts with.
  uint64_t Position() const { return position_; }
  void Render(std::span<int16_t> out);
  // The same, with each channel's output of each sample in `channels` (at least out.size()
  // entries; see Opl2Chip::Generate).
  void Render(std::span<int16_t> out, std::span<Opl2ChannelSamples> channels);
  // Channels left out of what Render makes (Opl2Chip::SetMutedChannels); the writes still land.
  void SetMutedChannels(uint16_t mask) { chip_.SetMutedChannels(mask); }
  uint16_t MutedChannels() const { return chip_.MutedChannels(); }

 private:
  template <typename Generate>
  void RenderRuns(size_t count, Generate generate);

  Opl2Chip chip_;
  std::vector<SampleWrite> queued_;
  size_t next_ = 0;  // the first write of queued_ not yet applied
  uint64_t position_ = 0;
};

}  // namespace platform
