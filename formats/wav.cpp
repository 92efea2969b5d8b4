/*
 * Joins header and sample bytes into a WAV image in memory; WAV and raw output both go through
 * WriteBytes, which turns a failed write into an AudioError.
 */
#include "formats/wav.h"

#include <string>

#include "formats/safe_output.h"

namespace formats {

std::vector<uint8_t> WavImage(std::span<const int16_t> samples, uint32_t header_rate_hz) {
  // The header takes a count of samples, not bytes: 100 samples give 44 + 200 bytes.
  std::vector<uint8_t> bytes = WavHeader(samples.size(), header_rate_hz);
  const std::vector<uint8_t> data = RawImage(samples);
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

void WriteWav(const std::filesystem::path& path, std::span<const int16_t> samples,
              uint32_t header_rate_hz) {
  WriteBytes(path, WavImage(samples, header_rate_hz));
}

void WriteBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::string error;
  if (!WriteFileSafely(path, bytes, error)) throw AudioError(error);
}

void WriteRaw(const std::filesystem::path& path, std::span<const int16_t> samples) {
  WriteBytes(path, RawImage(samples));
}

}  // namespace formats
