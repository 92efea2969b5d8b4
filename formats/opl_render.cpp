#include "formats/opl_render.h"

#include <algorithm>

#include "platform/opl2/opl2_chip.h"

namespace formats {

std::vector<int16_t> RenderOplWrites(std::span<const SampleWrite> writes, uint64_t total_samples) {
  platform::Opl2Chip chip;
  std::vector<int16_t> out(total_samples);
  uint64_t made = 0;
  for (const SampleWrite& w : writes) {
    if (w.sample >= total_samples) break;
    if (w.sample > made) {
      chip.Generate(std::span(out).subspan(made, w.sample - made));
      made = w.sample;
    }
    chip.WriteRegister(w.reg, w.value);
  }
  chip.Generate(std::span(out).subspan(made));
  return out;
}

std::vector<int16_t> RenderVgm(const VgmStream& stream) {
  std::vector<SampleWrite> writes;
  writes.reserve(stream.writes.size());
  for (const VgmWrite& w : stream.writes) {
    writes.push_back({NativeSampleOfTick(w.tick, stream.ym3812_clock), w.reg, w.value});
  }
  return RenderOplWrites(writes, NativeSampleOfTick(stream.total_ticks, stream.ym3812_clock));
}

}  // namespace formats
