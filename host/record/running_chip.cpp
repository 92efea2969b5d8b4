/*
 * Converts emulated times to native samples, queues the writes there and renders up to a given
 * moment; the returned span holds until the next RenderUpTo.
 */
#include "host/record/running_chip.h"

#include "platform/opl2/opl2_timing.h"

namespace host {

void RunningChip::Record(uint8_t reg, uint8_t value, platform::EmuTime time) {
  const platform::SampleWrite write{platform::opl2::SampleAt(time), reg, value};
  chip_.Queue({&write, 1});
}

std::span<const int16_t> RunningChip::RenderUpTo(platform::EmuTime time) {
  const uint64_t end = platform::opl2::SampleAt(time);
  const uint64_t from = chip_.Position();
  // A time at or before the chip's position gives an empty block, not a wrapped unsigned
  // difference.
  block_.resize(end > from ? end - from : 0);
  chip_.Render(block_);
  return block_;
}

}  // namespace host
