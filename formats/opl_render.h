// Renders YM3812 register writes with our chip at its native rate (opl2_timing.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/sample_sink.h"
#include "formats/vgm.h"
#include "platform/opl2/timed_chip.h"

namespace formats {

// A register write placed at a native sample: applied, in order, before that sample is made.
using SampleWrite = platform::SampleWrite;

// The chip from power-on, `total_samples` long, rendered as the writes arrive and handed to the
// sink in blocks: memory stays the same however long the output and however many the writes.
// Writes must be in sample order; writes at or after the end are not heard.
class OplStreamRender {
 public:
  OplStreamRender(uint64_t total_samples, SampleSink sink);

  void Write(const SampleWrite& write);
  // Renders what is left, up to total_samples.
  void Finish();

 private:
  // Queues the writes held and renders every sample before the last one's.
  void Flush();
  void RenderUpTo(uint64_t sample);

  uint64_t total_samples_;
  SampleSink sink_;
  platform::TimedChip chip_;
  std::vector<SampleWrite> pending_;
  std::vector<int16_t> block_;
};

// The chip from power-on, `total_samples` long, in memory. Writes must be in sample order;
// writes at or after the end are not heard.
std::vector<int16_t> RenderOplWrites(std::span<const SampleWrite> writes, uint64_t total_samples);

// A VGM stream under its timing rule: writes at floor(T x clock / (72 x 44,100)), the output
// ending at the position of the total wait.
uint64_t VgmNativeSamples(const VgmSummary& summary);
std::vector<int16_t> RenderVgm(const VgmStream& stream);
// The same, read from `input` in one pass as it is rendered, its samples (VgmNativeSamples of
// `summary`, which a first pass gave) handed to `sink`. Throws VgmError.
void RenderVgm(const VgmInput& input, const VgmSummary& summary, const SampleSink& sink);

}  // namespace formats
