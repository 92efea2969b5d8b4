// The YM3812's clock and the one rule that places a register write made at an emulated time on
// the native sample it lands on.
//
// The chip makes one sample every 72 master clocks (18 operator slots x 4 clocks). Sample n
// covers the emulated time [n x 72 / clock, (n + 1) x 72 / clock) seconds; a write made anywhere
// inside it lands before sample n is made:
//
//   SampleAt(t) = floor(t x clock / (72 x 10^9))     (t in nanoseconds since power-on)
//
// Live audio (TimedChip), the captures and tuneplay's WAV and VGM (OplRecorder) and the VGM
// files' own clock all take their numbers from here, so a write lands on the same sample
// wherever the music is made.
#pragma once

#include <cstdint>

#include "platform/emu_time.h"

namespace platform::opl2 {

inline constexpr uint32_t kClockHz = 3'579'545;
inline constexpr uint32_t kClocksPerSample = 72;
// 49,715.9 Hz.
inline constexpr double kNativeRateHz = static_cast<double>(kClockHz) / kClocksPerSample;
// The whole number nearest it, as a file's header or a codec holds the rate.
inline constexpr uint32_t kNativeRateNearestHz =
    (kClockHz + kClocksPerSample / 2) / kClocksPerSample;

// The native sample a write made at `time` lands before; exact over the whole EmuTime range.
constexpr uint64_t SampleAt(EmuTime time) {
  return MulDivFloor(time, kClockHz, uint64_t{kClocksPerSample} * kNsPerSecond);
}

// The first nanosecond of native sample `sample`: the earliest time t with SampleAt(t) equal to
// it. Valid for samples up to SampleAt(kNever).
constexpr EmuTime TimeOfSample(uint64_t sample) {
  return MulDivCeil(sample, uint64_t{kClocksPerSample} * kNsPerSecond, kClockHz);
}

}  // namespace platform::opl2
