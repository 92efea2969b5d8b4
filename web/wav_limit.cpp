/*
 * Turns a byte limit into a sample count and words the refusal when a recording is longer.
 * WavPastLimit compares against MostWavSamples, then uses the two local helpers to print the limit
 * and the music that fits.
 */
#include "web/wav_limit.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "formats/wav.h"

namespace web {
namespace {

// H:MM:SS, or M:SS below an hour, of native-rate samples (whole seconds, rounded down).
std::string MusicLength(uint64_t samples) {
  const auto seconds = static_cast<unsigned long long>(samples / formats::kNativeRateHeaderHz);
  std::array<char, 32> text;
  if (seconds < 3600) {
    std::snprintf(text.data(), text.size(), "%llu:%02llu", seconds / 60, seconds % 60);
  } else {
    std::snprintf(text.data(), text.size(), "%llu:%02llu:%02llu", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
  }
  return text.data();
}

std::string SizeText(uint64_t bytes) {
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  constexpr uint64_t kGiB = uint64_t{1} << 30;
  // A unit is used only when it divides exactly: 1.5 GiB reads "1536 MiB", and one byte more is
  // printed in bytes.
  if (bytes >= kGiB && bytes % kGiB == 0) return std::to_string(bytes / kGiB) + " GiB";
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

uint64_t NativeWavBytes(uint64_t samples) {
  return kWavHeaderBytes + samples * kWavBytesPerSample;
}

uint64_t MostWavSamples(uint64_t limit_bytes) {
  const uint64_t limit = std::min(limit_bytes, kMostWavFileBytes);
  // The test keeps the unsigned subtraction from wrapping. Division rounds down, so a limit of 47
  // allows one sample.
  return limit < kWavHeaderBytes ? 0 : (limit - kWavHeaderBytes) / kWavBytesPerSample;
}

std::string WavPastLimit(uint64_t samples, uint64_t limit_bytes) {
  const uint64_t most = MostWavSamples(limit_bytes);
  if (samples <= most) return "";
  const std::string fits = " (" + MusicLength(most) + " of music)";
  // A limit of 4 GiB or more was capped in MostWavSamples, so the format's bound is the one to
  // name.
  if (limit_bytes < kMostWavFileBytes) {
    return "its WAV would pass the page's limit of " + SizeText(limit_bytes) + fits;
  }
  return "its WAV would pass 4 GiB, the most a WAV file's sizes can say" + fits;
}

}  // namespace web
