/*
 * Builds a 16-bit mono WAV header from the sample count alone, and the sample bytes that follow
 * it. The shorter WavHeader has WavLayoutFor choose the layout; the longer one appends the fields
 * in file order through HeaderBytes.
 */
#include "formats/wav_header.h"

#include <utility>

namespace formats {
namespace {

constexpr uint16_t kPcmFormat = 1;
constexpr uint16_t kChannels = 1;
constexpr uint16_t kBitsPerSample = 16;
constexpr uint32_t kBytesPerSample = kBitsPerSample / 8;
// RF64's stand-in for a size that is in the ds64 chunk.
constexpr uint32_t kSizeInDs64 = 0xFFFFFFFF;

class HeaderBytes {
 public:
  void Tag(const char (&four)[5]) { bytes_.insert(bytes_.end(), four, four + 4); }
  // Low byte first, and bits above `width` bytes are dropped: Put(0x1234, 2) appends 34 12.
  void Put(uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace

WavLayout WavLayoutFor(uint64_t samples) {
  // At the limit, 2,147,483,629 samples, the RIFF size is 4,294,967,294; one more sample would
  // overflow 32 bits.
  return samples <= kMaxRiffWavSamples ? WavLayout::kRiff : WavLayout::kRf64;
}

std::vector<uint8_t> WavHeader(uint64_t samples, uint32_t rate_hz) {
  return WavHeader(samples, rate_hz, WavLayoutFor(samples));
}

std::vector<uint8_t> WavHeader(uint64_t samples, uint32_t rate_hz, WavLayout layout) {
  const uint64_t data_bytes = samples * kBytesPerSample;
  // A chunk is 8 bytes of tag and size, then its body.
  constexpr uint64_t kFmtChunk = 8 + 16;
  constexpr uint64_t kDs64Chunk = 8 + 28;
  HeaderBytes h;
  if (layout == WavLayout::kRiff) {
    h.Tag("RIFF");
    // Counts what follows this field: 100 samples give 4 + 24 + 8 + 200 = 236, the 244-byte file
    // less 8.
    h.Put(4 + kFmtChunk + 8 + data_bytes, 4);
    h.Tag("WAVE");
  } else {
    h.Tag("RF64");
    h.Put(kSizeInDs64, 4);
    h.Tag("WAVE");
    h.Tag("ds64");
    h.Put(28, 4);
    h.Put(4 + kDs64Chunk + kFmtChunk + 8 + data_bytes, 8);  // the RIFF size
    h.Put(data_bytes, 8);
    h.Put(samples, 8);  // frames: one channel
    h.Put(0, 4);        // no table of other chunks' sizes
  }
  h.Tag("fmt ");
  h.Put(16, 4);
  h.Put(kPcmFormat, 2);
  h.Put(kChannels, 2);
  h.Put(rate_hz, 4);
  h.Put(uint64_t{rate_hz} * kChannels * kBytesPerSample, 4);  // bytes a second
  h.Put(kChannels * kBytesPerSample, 2);                      // bytes a frame
  h.Put(kBitsPerSample, 2);
  h.Tag("data");
  h.Put(layout == WavLayout::kRiff ? data_bytes : kSizeInDs64, 4);
  return h.Take();
}

std::vector<uint8_t> RawImage(std::span<const int16_t> samples) {
  std::vector<uint8_t> bytes;
  bytes.reserve(samples.size() * 2);
  for (const int16_t s : samples) {
    bytes.push_back(static_cast<uint8_t>(s & 0xFF));
    // Negative samples keep their two's complement bytes: -2 becomes FE FF.
    bytes.push_back(static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) & 0xFF));
  }
  return bytes;
}

}  // namespace formats
