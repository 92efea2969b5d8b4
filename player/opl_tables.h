// OPL2 (YM3812) register map as the player uses it, and the player's two constant tables.
//
//   0x01        bit 5: wave-select enable (0xE0 group takes effect only while set)
//   0x02        timer 1 preset (80 us steps)
//   0x04        timer control: bit 7 reset IRQ and flags, bits 6/5 mask timer 1/2,
//               bits 0/1 start timer 1/2
//   0x08        bit 7 composite-sine mode, bit 6 note-select
//   0x20+op     tremolo, vibrato, sustaining envelope, key-scale rate, multiplier
//   0x40+op     key-scale level (bits 6-7), attenuation (bits 0-5, 0 loudest, 63 silent)
//   0x60+op     attack rate (bits 4-7), decay rate (bits 0-3)
//   0x80+op     sustain level (bits 4-7), release rate (bits 0-3)
//   0xA0+ch     F-number bits 0-7
//   0xB0+ch     bit 5 key-on, bits 2-4 block, bits 0-1 F-number bits 8-9
//   0xBD        tremolo/vibrato depth, rhythm mode and its five keys
//   0xC0+ch     feedback (bits 1-3), connection (bit 0)
//   0xE0+op     wave select
//
//   Status byte (read at the index port): bit 7 IRQ, bit 6 timer 1 expired, bit 5 timer 2 expired.
#pragma once

#include <array>
#include <cstdint>

namespace player {

inline constexpr int kChannelCount = 9;

// The modulator's 0x20-group register of each channel; the carrier's is 3 above it.
inline constexpr std::array<uint8_t, kChannelCount> OperatorOffsets = {0x20, 0x21, 0x22, 0x28, 0x29,
                                                                       0x2A, 0x30, 0x31, 0x32};

// F-numbers of notes 1..12 (C# up to the C above B), all in one block; note n uses entry n - 1.
inline constexpr std::array<uint16_t, 12> FNumberTable = {0x16B, 0x181, 0x198, 0x1B0, 0x1CA, 0x1E5,
                                                          0x202, 0x220, 0x241, 0x263, 0x287, 0x2AE};

inline constexpr uint8_t kRegWaveSelectEnable = 0x01;
inline constexpr uint8_t kRegTimer1Preset = 0x02;
inline constexpr uint8_t kRegTimerControl = 0x04;
inline constexpr uint8_t kRegCsmNoteSelect = 0x08;
inline constexpr uint8_t kRegRhythm = 0xBD;
inline constexpr uint8_t kRegFreqLow = 0xA0;
inline constexpr uint8_t kRegKeyBlock = 0xB0;
inline constexpr uint8_t kRegFeedbackConnection = 0xC0;

inline constexpr uint8_t kKeyOnBit = 0x20;      // 0xB0 group
inline constexpr uint8_t kLevelKslBits = 0xC0;  // 0x40 group: key-scale level
inline constexpr uint8_t kLevelAttenuationMask = 0x3F;

// LinearPitch: block x 344 + (F-number - 342); one octave is 344 steps.
inline constexpr uint16_t kPitchStepsPerBlock = 344;
inline constexpr uint16_t kLowestFNumber = 342;

}  // namespace player
