/*
 * Renders timed register writes to samples: RenderVgm converts ticks to native samples, and
 * RenderOplWrites plays them on a fresh chip.
 */
#include "formats/opl_render.h"

namespace formats {

std::vector<int16_t> RenderOplWrites(std::span<const SampleWrite> writes, uint64_t total_samples) {
  platform::TimedChip chip;
  chip.Queue(writes);
  std::vector<int16_t> out(total_samples);
  chip.Render(out);
  return out;
}

std::vector<int16_t> RenderVgm(const VgmStream& stream) {
  std::vector<SampleWrite> writes;
  writes.reserve(stream.writes.size());
  for (const VgmWrite& w : stream.writes) {
    // Rounding down keeps the order, so writes in tick order stay in sample order.
    writes.push_back({NativeSampleOfTick(w.tick, stream.ym3812_clock), w.reg, w.value});
  }
  return RenderOplWrites(writes, NativeSampleOfTick(stream.total_ticks, stream.ym3812_clock));
}

}  // namespace formats
