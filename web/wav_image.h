// The WAV file that tuneplay --wav writes at the chip's native rate, as bytes for a download:
// RIFF, a 16-byte PCM format chunk (mono, 16 bits, the native rate's whole number) and the data.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace web {

std::vector<uint8_t> NativeWavImage(std::span<const int16_t> samples);

}  // namespace web
