/*
 * Sets up a channel by register writes, renders samples from it and measures their peak and pitch.
 * A test calls WriteVoice, then KeyOn with the same Voice, then Generate, whose output goes to the
 * measuring functions. The chip carries all state between the calls.
 */
#include "tests/platform/opl2/test_voice.h"

#include <algorithm>
#include <cstdlib>

#include "formats/wav.h"

namespace opl2_test {

void WriteVoice(platform::Opl2Chip& chip, int ch, const Voice& v) {
  const int m = ModulatorOffset(ch);
  const int c = m + 3;
  chip.WriteRegister(0x20 + m, 0x20);  // modulator: attack rate 0, never heard
  chip.WriteRegister(0x40 + m, 0x3F);
  chip.WriteRegister(0x60 + m, 0x00);
  chip.WriteRegister(0x80 + m, 0x0F);
  // Fields are merged unmasked, so a multiplier above 15 would spill into the flag bits.
  chip.WriteRegister(0x20 + c, 0x20 | (v.ksr ? 0x10 : 0) | v.multiplier);
  chip.WriteRegister(0x40 + c, (v.ksl << 6) | v.total_level);
  chip.WriteRegister(0x60 + c, (v.attack << 4) | v.decay);
  chip.WriteRegister(0x80 + c, (v.sustain_level << 4) | v.release);
  chip.WriteRegister(0xE0 + c, v.waveform);
  chip.WriteRegister(0xC0 + ch, 0x00);
  chip.WriteRegister(0xA0 + ch, v.fnum & 0xFF);
  chip.WriteRegister(0xB0 + ch, (v.block << 2) | (v.fnum >> 8));
}

void KeyOn(platform::Opl2Chip& chip, int ch, const Voice& v) {
  // Key-on shares its register with the block and the F-number's high bits, so they are written
  // again: the defaults give 0x32.
  chip.WriteRegister(0xB0 + ch, 0x20 | (v.block << 2) | (v.fnum >> 8));
}

std::vector<int16_t> Generate(platform::Opl2Chip& chip, size_t count) {
  std::vector<int16_t> out(count);
  chip.Generate(out);
  return out;
}

int MaxAbs(const std::vector<int16_t>& samples) {
  int peak = 0;
  for (const int16_t s : samples) peak = std::max(peak, std::abs(int{s}));
  return peak;
}

double MeasuredFrequency(const std::vector<int16_t>& samples) {
  long first = -1, last = -1, crossings = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      if (first < 0) first = static_cast<long>(i);
      last = static_cast<long>(i);
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  // Crossings at 100, 200 and 300 bound two periods in 200 samples: the rate divided by 100.
  return (crossings - 1) * formats::kNativeRateHz / (last - first);
}

}  // namespace opl2_test
