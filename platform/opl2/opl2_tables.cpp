#include "platform/opl2/opl2_tables.h"

#include <cmath>
#include <numbers>

namespace platform::opl2 {
namespace {

// Envelope step patterns over eight counter steps (bit i set: step i counts), from die
// analyses of the OPL envelope generator (the same ROM as the OPN family's).
// Rates 8..47: of every eight steps, 4, 5, 6 or 7 add one, by rate bits 0-1.
constexpr std::array<uint8_t, 4> kLowRateSteps = {0b10101010, 0b10111010, 0b11101110, 0b11111110};
// Rates 48..59: every step adds 2^(rate / 4 - 12); these steps add twice that.
constexpr std::array<uint8_t, 4> kHighRateDoubled = {0b00000000, 0b10001000, 0b10101010,
                                                     0b11101110};

uint32_t Nibbles(uint8_t step_bits, uint32_t on, uint32_t off) {
  uint32_t packed = 0;
  for (int step = 0; step < 8; ++step) {
    packed |= ((step_bits >> step) & 1 ? on : off) << (4 * step);
  }
  return packed;
}

uint32_t EnvelopeIncrements(int rate) {
  if (rate < 2) return 0;  // rates 0 and 1 never move
  // The slowest rates do not follow the pattern: 2..5 step every other time, 6 and 7 as 10.
  if (rate < 6) return Nibbles(kLowRateSteps[0], 1, 0);
  if (rate < 8) return Nibbles(kLowRateSteps[2], 1, 0);
  if (rate < 48) return Nibbles(kLowRateSteps[rate & 3], 1, 0);
  if (rate < 60) {
    const uint32_t base = 1u << (rate / 4 - 12);
    return Nibbles(kHighRateDoubled[rate & 3], 2 * base, base);
  }
  return Nibbles(0xFF, 8, 8);  // 60..63: eight per sample
}

Tables BuildTables() {
  Tables t{};
  for (int i = 0; i < 256; ++i) {
    const double sine = std::sin((i + 0.5) * std::numbers::pi / 512.0);
    t.log_sine[i] = static_cast<uint16_t>(std::lround(-std::log2(sine) * 256.0));
    t.exponent_x4[i] =
        static_cast<uint16_t>(4 * std::lround(1024.0 * std::exp2((255 - i) / 256.0)));
  }

  // Phase bit 8 mirrors the quarter wave, bit 9 selects the negative half.
  auto sine_entry = [&](int index) -> uint16_t {
    const int quarter = (index & 0x100) ? (~index & 0xFF) : (index & 0xFF);
    return t.log_sine[quarter] | ((index & 0x200) ? kNegativeHalf : 0);
  };
  // "Silent" parts of the waveforms are the log-sine's largest attenuation (its entry 0), not
  // a true zero: at full volume they still give a small positive output, as on the chip.
  const uint16_t quietest = t.log_sine[0];
  for (int i = 0; i < kWaveformLength; ++i) {
    const uint16_t sine = sine_entry(i);
    const uint16_t magnitude = sine & ~kNegativeHalf;
    t.waveforms[0][i] = sine;
    t.waveforms[1][i] = (i & 0x200) ? quietest : sine;       // half sine
    t.waveforms[2][i] = magnitude;                           // absolute sine
    t.waveforms[3][i] = (i & 0x100) ? quietest : magnitude;  // rising quarters only
  }

  for (int i = 0; i < kOutputTableSize; ++i) {
    const int total = i & (kNegativeHalf - 1);
    const int magnitude = t.exponent_x4[total & 0xFF] >> (total >> 8);
    t.output[i] = static_cast<int16_t>((i & kNegativeHalf) ? -magnitude : magnitude);
  }

  for (uint32_t byte = 0; byte < 3; ++byte) {
    for (uint32_t value = 0; value < 256; ++value) {
      uint32_t noise = value << (8 * byte);
      for (int step = 0; step < kNoiseJump; ++step) noise = StepNoise(noise);
      t.noise_jump[byte][value] = noise;
    }
  }

  for (int rate = 0; rate < 64; ++rate) {
    // The counter is compared as a 5.11 fixed-point number after a shift by rate / 4.
    const uint32_t shift = rate / 4;
    EnvelopeRate& r = t.envelope_rates[rate];
    r.counter_mask = shift <= 11 ? (1u << (11 - shift)) - 1 : 0;
    r.counter_shift = shift <= 11 ? 11 - shift : 0;
    r.increments = EnvelopeIncrements(rate);
  }
  return t;
}

}  // namespace

const Tables& GetTables() {
  static const Tables tables = BuildTables();
  return tables;
}

}  // namespace platform::opl2
