// Writing rendered chip audio: 16-bit mono WAV, resampling through libsamplerate, raw samples;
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

#include "formats/sample_sink.h"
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

// The number of samples `native_samples` at the native rate become at `rate_hz`: the nearest
// whole number to native_samples x rate_hz / kNativeRateHz.
uint64_t ResampledLength(uint64_t native_samples, uint32_t rate_hz);

// Resamples native-rate samples to `rate_hz` as they come (best-quality sinc converter),
// handing the output to `sink` in blocks: exactly ResampledLength(native_samples, rate_hz)
// samples in all, the converter's tail cut or padded with silence to that.
class NativeResampler {
 public:
  // Throws AudioError for a rate out of range.
  NativeResampler(uint64_t native_samples, uint32_t rate_hz, SampleSink sink);
  ~NativeResampler();
  NativeResampler(const NativeResampler&) = delete;
  NativeResampler& operator=(const NativeResampler&) = delete;

  void Push(std::span<const int16_t> native);
  // The converter's last samples. Throws AudioError.
  void Finish();

 private:
  // Runs the converter over `in` (with the end of the input when `last`).
  void Process(std::span<const float> in, bool last);
  void Emit(std::span<const float> out);

  uint64_t length_;
  double ratio_;
  SampleSink sink_;
  void* state_ = nullptr;  // libsamplerate's SRC_STATE
  std::vector<float> in_, out_;
  std::vector<int16_t> shorts_;
  uint64_t emitted_ = 0;
};

// Resamples native-rate samples to `rate_hz` in memory (NativeResampler).
std::vector<int16_t> ResampleNative(std::span<const int16_t> native, uint32_t rate_hz);

// A whole 16-bit mono WAV file image of `samples` at `header_rate_hz`, its sizes filled in: the
// same bytes whether it then goes to a file or down a pipe.
std::vector<uint8_t> WavImage(std::span<const int16_t> samples, uint32_t header_rate_hz);

// 16-bit mono WAV of native-rate samples: at the native rate when rate_hz is 0, else
// resampled to rate_hz. Throws AudioError.
void WriteWav(const std::filesystem::path& path, std::span<const int16_t> native,
              uint32_t rate_hz = 0);
// Signed 16-bit little-endian mono samples and nothing else. Throws AudioError.
void WriteRaw(const std::filesystem::path& path, std::span<const int16_t> samples);
// `bytes` as they are. Throws AudioError, whose what() is "PATH: REASON".
void WriteBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes);

}  // namespace formats
