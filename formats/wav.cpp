#include "formats/wav.h"

#include <samplerate.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

namespace formats {

std::vector<int16_t> ResampleNative(std::span<const int16_t> native, uint32_t rate_hz) {
  if (rate_hz == 0) throw AudioError("output rate 0 Hz");
  if (native.empty()) return {};
  const double ratio = rate_hz / kNativeRateHz;
  if (ratio < 1.0 / 256 || ratio > 256) {
    throw AudioError("output rate " + std::to_string(rate_hz) + " Hz is out of range");
  }
  std::vector<float> in(native.size());
  src_short_to_float_array(native.data(), in.data(), static_cast<int>(native.size()));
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

void WriteThroughTemporary(const std::filesystem::path& path,
                           const std::function<void(const std::filesystem::path&)>& write) {
  std::filesystem::path temporary = path;
  temporary += ".partial";
  try {
    write(temporary);
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    throw AudioError("cannot write " + path.string() + ": " + error.message());
  }
}

void WriteWav(const std::filesystem::path& path, std::span<const int16_t> native,
              uint32_t rate_hz) {
  std::vector<int16_t> resampled;
  std::span<const int16_t> samples = native;
  if (rate_hz != 0) {
    resampled = ResampleNative(native, rate_hz);
    samples = resampled;
  }
  WriteThroughTemporary(path, [&](const std::filesystem::path& temporary) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate_hz != 0 ? rate_hz : kNativeRateHeaderHz);
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(temporary.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
      throw AudioError("cannot write " + path.string() + ": " + sf_strerror(nullptr));
    }
    const sf_count_t written = sf_write_short(file, samples.data(), samples.size());
    const int close_error = sf_close(file);
    if (written != static_cast<sf_count_t>(samples.size()) || close_error != 0) {
      throw AudioError("cannot write " + path.string() + ": write failed");
    }
  });
}

void WriteBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  WriteThroughTemporary(path, [&](const std::filesystem::path& temporary) {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw AudioError("cannot write " + path.string());
  });
}

void WriteRaw(const std::filesystem::path& path, std::span<const int16_t> samples) {
  std::vector<uint8_t> bytes;
  bytes.reserve(samples.size() * 2);
  for (const int16_t s : samples) {
    bytes.push_back(static_cast<uint8_t>(s & 0xFF));
    bytes.push_back(static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) & 0xFF));
  }
  WriteBytes(path, bytes);
}

}  // namespace formats
