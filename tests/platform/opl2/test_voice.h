// Small helpers for driving the chip in tests: voices set up by register writes, and
// measurements of the samples.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/opl2/opl2_chip.h"

namespace opl2_test {

// Register offset of channel ch's modulator (its carrier is 3 further).
constexpr int ModulatorOffset(int ch) {
  return (ch / 3) * 8 + ch % 3;
}

struct Voice {
  uint16_t fnum = 0x200;
  int block = 4;
  int multiplier = 1;     // MULT field
  int ksl = 0;            // KSL field of the carrier
  int total_level = 0;    // carrier
  int attack = 15;        // carrier
  int decay = 0;          // carrier
  int sustain_level = 0;  // carrier
  int release = 15;       // carrier
  bool ksr = false;       // carrier
  int waveform = 0;       // carrier's E0 value
};

// Writes channel ch as a plain sine on the carrier: the modulator never attacks, so it stays
// silent; the carrier holds its sustain level (EG type 1). Does not key on.
void WriteVoice(platform::Opl2Chip& chip, int ch, const Voice& voice);
void KeyOn(platform::Opl2Chip& chip, int ch, const Voice& voice);

std::vector<int16_t> Generate(platform::Opl2Chip& chip, size_t count);
int MaxAbs(const std::vector<int16_t>& samples);
// Frequency from the spacing of upward zero crossings; 0 when fewer than two.
double MeasuredFrequency(const std::vector<int16_t>& samples);

}  // namespace opl2_test
