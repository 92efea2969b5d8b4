// Renders YM3812 register writes with our chip at its native rate (opl2_timing.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/vgm.h"
#include "platform/opl2/timed_chip.h"

namespace formats {

// A register write placed at a native sample: applied, in order, before that sample is made.
using SampleWrite = platform::SampleWrite;

// The chip from power-on, `total_samples` long: the writes queued on a TimedChip and rendered at
// once. Writes must be in sample order; writes at or after the end are not heard.
std::vector<int16_t> RenderOplWrites(std::span<const SampleWrite> writes, uint64_t total_samples);

// A VGM stream under its timing rule: writes at floor(T x clock / (72 x 44,100)), the output
// ending at the position of the total wait.
std::vector<int16_t> RenderVgm(const VgmStream& stream);

}  // namespace formats
