// The header of a 16-bit mono WAV, written before its samples from their number: RIFF, or past
// RIFF's 32-bit sizes RF64 (EBU Tech 3306, as libsndfile, sox and ffmpeg write it: the same
// chunks, the sizes in a "ds64" chunk of 64-bit ones). On its own, without the codec libraries,
// for any build that writes a WAV (the page too), with the samples' own bytes that follow it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace formats {

// The two forms of the header. RIFF's sizes count bytes in 32 bits: it holds up to
// kMaxRiffWavSamples 16-bit samples.
enum class WavLayout { kRiff, kRf64 };
constexpr uint64_t kMaxRiffWavSamples = (uint64_t{0xFFFFFFFF} - 36) / 2;
// RIFF when it holds `samples`, else RF64.
WavLayout WavLayoutFor(uint64_t samples);

// The header of a 16-bit mono WAV of `samples` samples at `rate_hz`, the samples (RawImage)
// to follow it: 44 bytes of RIFF, or 80 of RF64.
std::vector<uint8_t> WavHeader(uint64_t samples, uint32_t rate_hz, WavLayout layout);
std::vector<uint8_t> WavHeader(uint64_t samples, uint32_t rate_hz);

// The samples as signed 16-bit little-endian bytes: a WAV's data after its header, or raw.
std::vector<uint8_t> RawImage(std::span<const int16_t> samples);

}  // namespace formats
