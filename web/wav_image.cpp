/*
 * Builds a mono 16-bit PCM WAV in memory, pushing each number low byte first by shifts, so the
 * result does not depend on the host's byte order. The header comes first and needs the final
 * sample count, since its sizes are not patched once samples are appended.
 */
#include "web/wav_image.h"

#include "formats/wav.h"
#include "web/wav_limit.h"

namespace web {
namespace {

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
// The array of five is a four-letter literal and its terminator, which is left out.
void PutTag(std::vector<uint8_t>& out, const char (&tag)[5]) {
  out.insert(out.end(), tag, tag + 4);
}

}  // namespace

std::vector<uint8_t> NativeWavHeader(uint64_t samples) {
  constexpr uint16_t kPcm = 1;
  constexpr uint16_t kChannels = 1;
  const auto data_bytes = static_cast<uint32_t>(samples * kWavBytesPerSample);
  std::vector<uint8_t> out;
  out.reserve(kWavHeaderBytes);
  PutTag(out, "RIFF");
  // The RIFF size excludes its own tag and size field: 3 samples give 36 + 6 = 42.
  Put32(out, static_cast<uint32_t>(kWavHeaderBytes - 8) + data_bytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, kPcm);
  Put16(out, kChannels);
  Put32(out, formats::kNativeRateHeaderHz);
  Put32(out, static_cast<uint32_t>(formats::kNativeRateHeaderHz * kWavBytesPerSample * kChannels));
  Put16(out, static_cast<uint16_t>(kWavBytesPerSample * kChannels));
  Put16(out, 16);
  PutTag(out, "data");
  Put32(out, data_bytes);
  return out;
}

void AppendWavSamples(std::vector<uint8_t>& out, std::span<const int16_t> samples) {
  for (const int16_t sample : samples) Put16(out, static_cast<uint16_t>(sample));
}

std::vector<uint8_t> NativeWavImage(std::span<const int16_t> samples) {
  std::vector<uint8_t> out = NativeWavHeader(samples.size());
  // The header reserved only its own bytes; this makes room for the samples at once.
  out.reserve(NativeWavBytes(samples.size()));
  AppendWavSamples(out, samples);
  return out;
}

}  // namespace web
