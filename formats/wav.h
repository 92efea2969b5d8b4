// Writing rendered chip audio: 16-bit mono WAV and raw samples (resampling is the playback
// layer's, playback/native_resampler.h);
// every file is written through formats/safe_output.h (a file appears complete or not at all;
// "-", a device or a FIFO is written in place).
//
// A WAV's header (wav_header.h: RIFF, or RF64 past RIFF's 32-bit sizes) is written first, its
// sizes known from the number of samples, so that a WAV streams to a file or down a pipe alike
// without being held in memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <vector>

#include "formats/wav_header.h"
#include "platform/opl2/opl2_timing.h"

namespace formats {

// The YM3812's native rate, clock / 72, and the whole number nearest it that a WAV header holds.
constexpr double kNativeRateHz = platform::opl2::kNativeRateHz;
constexpr uint32_t kNativeRateHeaderHz =
    (platform::opl2::kClockHz + platform::opl2::kClocksPerSample / 2) /
    platform::opl2::kClocksPerSample;

// An output file that could not be written, or a bad rate; what() is one line.
class AudioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A whole 16-bit mono WAV file image of `samples` at `header_rate_hz`, its sizes filled in: the
// same bytes whether it then goes to a file or down a pipe.
std::vector<uint8_t> WavImage(std::span<const int16_t> samples, uint32_t header_rate_hz);

// 16-bit mono WAV of `samples` at `header_rate_hz` (by default the chip's native rate). Throws
// AudioError.
void WriteWav(const std::filesystem::path& path, std::span<const int16_t> samples,
              uint32_t header_rate_hz = kNativeRateHeaderHz);
// Signed 16-bit little-endian mono samples and nothing else. Throws AudioError.
void WriteRaw(const std::filesystem::path& path, std::span<const int16_t> samples);
// `bytes` as they are. Throws AudioError, whose what() is "PATH: REASON".
void WriteBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes);

}  // namespace formats
