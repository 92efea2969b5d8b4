// The YM3812's fixed tables, each generated from its formula (or, for the few ROMs whose
// contents are not a formula, listed with where they come from). Built once, read-only after.
#pragma once

#include <array>
#include <cstdint>

namespace platform::opl2 {

constexpr int kWaveformLength = 1024;       // one period: 10 bits of phase
constexpr int kWaveformCount = 4;           // sine, half sine, absolute sine, quarter sine (pulse)
constexpr uint16_t kNegativeHalf = 0x2000;  // waveform entry flag: negate the output
// Index space of Tables::output: a waveform entry (log-sine attenuation up to 2137, with the
// kNegativeHalf flag) plus an operator's attenuation times 4 (up to 0x1000). The sum stays
// below kNegativeHalf, so the flag passes through the addition untouched.
constexpr int kOutputTableSize = 2 * kNegativeHalf;

// How one envelope rate (0..63) advances: the generator steps when the sample counter's low
// `counter_mask` bits are all 0; the step's size is nibble ((counter >> counter_shift) & 7) of
// `increments`.
struct EnvelopeRate {
  uint32_t counter_mask;
  uint32_t counter_shift;
  uint32_t increments;  // eight 4-bit step sizes
};

// The rhythm mode's noise generator: a 23-bit LFSR with taps at bits 22, 8, 7 and 0, shifted
// left once a sample; bit 23 is its output. Linear over GF(2), so any number of steps is a fixed
// mix of the state's bits (Tables::JumpNoise).
constexpr uint32_t StepNoise(uint32_t noise) {
  noise <<= 1;
  return (noise & 0xFFFFFF) | (((noise >> 23) ^ (noise >> 9) ^ (noise >> 8) ^ (noise >> 1)) & 1);
}
constexpr int kNoiseJump = 64;  // steps taken by Tables::JumpNoise

struct Tables {
  // Log-sine quarter wave, 4.8 fixed point attenuation: round(-log2(sin((i + 0.5) pi / 512)) 256).
  std::array<uint16_t, 256> log_sine;
  // Exponent table times 4 (the chip's 10-bit mantissa with its implied leading one, shifted so
  // that a right shift by the whole part is all that is left): 4 round(1024 2^((255 - i) / 256)).
  std::array<uint16_t, 256> exponent_x4;
  // The four waveforms as attenuations (log-sine entries), kNegativeHalf set on the negative
  // half.
  std::array<std::array<uint16_t, kWaveformLength>, kWaveformCount> waveforms;
  // An operator's signed output by waveform entry plus attenuation (x 4): the exponent and the
  // sign in one look-up, +-(exponent_x4[i & 0xFF] >> (i >> 8)) for i the index without its
  // kNegativeHalf flag.
  std::array<int16_t, kOutputTableSize> output;
  std::array<EnvelopeRate, 64> envelope_rates;
  // What kNoiseJump steps make of each byte of the noise state on its own (the other bytes 0).
  std::array<std::array<uint32_t, 256>, 3> noise_jump;

  // The noise state kNoiseJump steps after `noise`: the XOR of its bytes' contributions.
  uint32_t JumpNoise(uint32_t noise) const {
    return noise_jump[0][noise & 0xFF] ^ noise_jump[1][(noise >> 8) & 0xFF] ^
           noise_jump[2][(noise >> 16) & 0xFF];
  }
};

const Tables& GetTables();

// Key scale level ROM, indexed by the top four F-number bits: attenuation in 0.75 dB steps at
// block 8 (one past the top), 6 dB/octave. The YM3812 application manual's KSL table; not a
// closed formula (about 20 log10 of the note frequency, rounded by the chip's designers).
constexpr std::array<uint8_t, 16> kKeyScaleRom = {0,  32, 40, 45, 48, 51, 53, 55,
                                                  56, 58, 59, 60, 61, 62, 63, 64};

// Frequency multiplier times two, by the register's MULT field (0 means one half).
constexpr std::array<uint8_t, 16> kMultiplierX2 = {1,  2,  4,  6,  8,  10, 12, 14,
                                                   16, 18, 20, 20, 24, 24, 30, 30};

}  // namespace platform::opl2
