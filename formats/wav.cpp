/*
 * Turns chip samples into complete file images in memory, then hands them to the safe writer. For
 * WAV, the samples stay at the native rate or are resampled first, and libsndfile encodes them
 * through callbacks that work on a growing byte vector. Raw output only splits samples into bytes.
 * Both paths end in WriteBytes, which turns a failed write into an AudioError.
 */
#include "formats/wav.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "formats/safe_output.h"

namespace formats {

std::vector<int16_t> ResampleNative(std::span<const int16_t> native, uint32_t rate_hz) {
  if (rate_hz == 0) throw AudioError("output rate 0 Hz");
  if (native.empty()) return {};
  // Output frames per input frame: 48,000 Hz gives about 0.9655. libsamplerate accepts ratios from
  // 1/256 to 256, so the lowest whole rate that passes is 195 Hz.
  const double ratio = rate_hz / kNativeRateHz;
  if (ratio < 1.0 / 256 || ratio > 256) {
    throw AudioError("output rate " + std::to_string(rate_hz) + " Hz is out of range");
  }
  std::vector<float> in(native.size());
  src_short_to_float_array(native.data(), in.data(), static_cast<int>(native.size()));
  // Rounded up, plus 16 spare frames: 49,716 samples to 48,000 Hz get 48,001 + 16 = 48,017. Only
  // the frames the converter reports as made are kept.
  std::vector<float> out(static_cast<size_t>(std::ceil(native.size() * ratio)) + 16);

  SRC_DATA data{};
  data.data_in = in.data();
  data.input_frames = static_cast<long>(in.size());
  data.data_out = out.data();
  data.output_frames = static_cast<long>(out.size());
  data.src_ratio = ratio;
  data.end_of_input = 1;
  if (const int error = src_simple(&data, SRC_SINC_BEST_QUALITY, 1); error != 0) {
    throw AudioError(std::string("resampling failed: ") + src_strerror(error));
  }
  std::vector<int16_t> result(static_cast<size_t>(data.output_frames_gen));
  src_float_to_short_array(out.data(), result.data(), static_cast<int>(result.size()));
  return result;
}

namespace {

// A WAV file in memory: libsndfile writes the header, the samples, then seeks back to fill in
// the sizes, so the bytes are the same as a file's and the output can also go to a stream.
struct MemoryFile {
  std::vector<uint8_t> bytes;
  sf_count_t position = 0;
};

sf_count_t MemoryLength(void* user) {
  return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}

sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
  auto& file = *static_cast<MemoryFile*>(user);
  const sf_count_t base = whence == SEEK_CUR   ? file.position
                          : whence == SEEK_END ? static_cast<sf_count_t>(file.bytes.size())
                                               : 0;
  // A seek before the start fails and leaves the position alone. One past the end is allowed: a
  // read there returns 0, and a write fills the gap with zeros.
  if (base + offset < 0) return -1;
  file.position = base + offset;
  return file.position;
}

sf_count_t MemoryRead(void* data, sf_count_t count, void* user) {
  auto& file = *static_cast<MemoryFile*>(user);
  const auto size = static_cast<sf_count_t>(file.bytes.size());
  const sf_count_t available = file.position < size ? std::min(count, size - file.position) : 0;
  if (available <= 0) return 0;
  std::memcpy(data, file.bytes.data() + file.position, static_cast<size_t>(available));
  file.position += available;
  return available;
}

sf_count_t MemoryWrite(const void* data, sf_count_t count, void* user) {
  auto& file = *static_cast<MemoryFile*>(user);
  if (count <= 0) return 0;
  const auto end = static_cast<size_t>(file.position + count);
  // Grows only when the write passes the end, so patching the header keeps the samples: 44 bytes
  // written at position 0 of a 244-byte image leave it 244 bytes long.
  if (end > file.bytes.size()) file.bytes.resize(end);
  std::memcpy(file.bytes.data() + file.position, data, static_cast<size_t>(count));
  file.position += count;
  return count;
}

sf_count_t MemoryTell(void* user) {
  return static_cast<MemoryFile*>(user)->position;
}

}  // namespace

std::vector<uint8_t> WavImage(std::span<const int16_t> samples, uint32_t header_rate_hz) {
  SF_VIRTUAL_IO io{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
  MemoryFile memory;
  SF_INFO info{};
  info.samplerate = static_cast<int>(header_rate_hz);
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
  if (file == nullptr)
    throw AudioError(std::string("WAV encoding failed: ") + sf_strerror(nullptr));
  const sf_count_t written =
      sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  // Closing completes the header through the callbacks, so the bytes may be taken only afterwards.
  // It also runs after a short write, which releases the handle before the throw.
  const int close_error = sf_close(file);
  if (written != static_cast<sf_count_t>(samples.size()) || close_error != 0) {
    throw AudioError("WAV encoding failed");
  }
  return std::move(memory.bytes);
}

void WriteWav(const std::filesystem::path& path, std::span<const int16_t> native,
              uint32_t rate_hz) {
  // Declared outside the branch because the span may point into it until the image is built.
  std::vector<int16_t> resampled;
  std::span<const int16_t> samples = native;
  if (rate_hz != 0) {
    resampled = ResampleNative(native, rate_hz);
    samples = resampled;
  }
  WriteBytes(path, WavImage(samples, rate_hz != 0 ? rate_hz : kNativeRateHeaderHz));
}

void WriteBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::string error;
  if (!WriteFileSafely(path, bytes, error)) throw AudioError(error);
}

std::vector<uint8_t> RawImage(std::span<const int16_t> samples) {
  std::vector<uint8_t> bytes;
  bytes.reserve(samples.size() * 2);
  for (const int16_t s : samples) {
    bytes.push_back(static_cast<uint8_t>(s & 0xFF));
    // The unsigned cast keeps the sign out of the shift: -2 is 0xFFFE and gives FE, then FF.
    bytes.push_back(static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) & 0xFF));
  }
  return bytes;
}

void WriteRaw(const std::filesystem::path& path, std::span<const int16_t> samples) {
  WriteBytes(path, RawImage(samples));
}

}  // namespace formats
