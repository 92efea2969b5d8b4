// The WAV file that tuneplay --wav writes at the chip's native rate, as bytes for a download:
// RIFF, a 16-byte PCM format chunk (mono, 16 bits, the native rate's whole number) and the data.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace web {

// The 44 bytes before the data of `samples` samples, their sizes filled in. `samples` is at most
// MostWavSamples (web/wav_limit.h): past that the sizes would not fit their 32 bits.
std::vector<uint8_t> NativeWavHeader(uint64_t samples);

// Appends the samples as the data chunk holds them (16-bit little-endian).
void AppendWavSamples(std::vector<uint8_t>& out, std::span<const int16_t> samples);

// The whole file.
std::vector<uint8_t> NativeWavImage(std::span<const int16_t> samples);

}  // namespace web
