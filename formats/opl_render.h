// Renders YM3812 register writes with our chip at its native rate (clock / 72).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/vgm.h"

namespace formats {

// A register write placed at a native sample: applied, in order, before that sample is made.
struct SampleWrite {
  uint64_t sample;
  uint8_t reg;
  uint8_t value;
};

// The chip from power-on, `total_samples` long. Writes must be in sample order; writes at or
// after the end are not heard.
std::vector<int16_t> RenderOplWrites(std::span<const SampleWrite> writes, uint64_t total_samples);

// A VGM stream under its timing rule: writes at floor(T x clock / (72 x 44,100)), the output
// ending at the position of the total wait.
std::vector<int16_t> RenderVgm(const VgmStream& stream);

}  // namespace formats
