// WAV files: the header we write against libsndfile's, and the RF64 form past RIFF's 4 GiB.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/wav.h"

namespace {

using formats::WavLayout;

// A WAV image as libsndfile writes it, to hold our header to.
struct MemoryFile {
  std::vector<uint8_t> bytes;
  sf_count_t position = 0;
};

// libsndfile's virtual I/O over a MemoryFile, for writing an image and reading one back.
SF_VIRTUAL_IO MemoryFileIo() {
  SF_VIRTUAL_IO io{};
  io.get_filelen = [](void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
  };
  io.seek = [](sf_count_t offset, int whence, void* user) {
    auto& file = *static_cast<MemoryFile*>(user);
    const sf_count_t base = whence == SEEK_CUR   ? file.position
                            : whence == SEEK_END ? static_cast<sf_count_t>(file.bytes.size())
                                                 : 0;
    file.position = base + offset;
    return file.position;
  };
  io.read = [](void* data, sf_count_t count, void* user) -> sf_count_t {
    auto& file = *static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(file.bytes.size());
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, size - file.position));
    std::memcpy(data, file.bytes.data() + file.position, static_cast<size_t>(n));
    file.position += n;
    return n;
  };
  io.write = [](const void* data, sf_count_t count, void* user) {
    auto& file = *static_cast<MemoryFile*>(user);
    const auto end = static_cast<size_t>(file.position + count);
    if (end > file.bytes.size()) file.bytes.resize(end);
    std::memcpy(file.bytes.data() + file.position, data, static_cast<size_t>(count));
    file.position += count;
    return count;
  };
  io.tell = [](void* user) { return static_cast<MemoryFile*>(user)->position; };
  return io;
}

std::vector<uint8_t> SndfileWav(const std::vector<int16_t>& samples, int rate_hz) {
  SF_VIRTUAL_IO io = MemoryFileIo();
  MemoryFile memory;
  SF_INFO info{};
  info.samplerate = rate_hz;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
  EXPECT_NE(file, nullptr);
  sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(file);
  return memory.bytes;
}

// What libsndfile reads from an image: its rate, frames and samples.
struct ReadBack {
  SF_INFO info{};
  std::vector<int16_t> samples;
};

ReadBack SndfileRead(std::vector<uint8_t> bytes) {
  MemoryFile memory{std::move(bytes), 0};
  SF_VIRTUAL_IO io = MemoryFileIo();
  ReadBack back;
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &back.info, &memory);
  if (file == nullptr) {
    ADD_FAILURE() << "libsndfile cannot read it: " << sf_strerror(nullptr);
    return back;
  }
  back.samples.resize(static_cast<size_t>(back.info.frames));
  sf_read_short(file, back.samples.data(), back.info.frames);
  sf_close(file);
  return back;
}

uint64_t Read64(const std::vector<uint8_t>& bytes, size_t at) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | bytes[at + i];
  return value;
}

uint32_t Read32(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint32_t>(Read64(bytes, at) & 0xFFFFFFFF);
}

std::vector<int16_t> Ramp(size_t count) {
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(i * 611 - 30'000);
  return samples;
}

// The header we write is byte for byte the one libsndfile writes, the samples after it.
TEST(WavImage, IsTheFileLibsndfileWrites) {
  for (const size_t count : {size_t{0}, size_t{1}, size_t{4'097}}) {
    for (const uint32_t rate : {uint32_t{49'716}, uint32_t{44'100}, uint32_t{8'000}}) {
      const std::vector<int16_t> samples = Ramp(count);
      EXPECT_EQ(formats::WavImage(samples, rate), SndfileWav(samples, static_cast<int>(rate)))
          << count << " samples at " << rate << " Hz";
    }
  }
}

// RIFF counts the bytes after its first eight in 32 bits: the largest WAV it holds still has a
// true size; one sample more is RF64, never a size that wrapped. Twelve hours at the native
// rate (4,295,462,400 bytes of samples) is past it.
TEST(WavImage, RiffUpToItsSizeFieldThenRf64) {
  constexpr uint64_t kTwelveHours = uint64_t{12} * 3'600 * 49'716;
  struct Case {
    uint64_t samples;
    WavLayout layout;
  };
  for (const Case& c :
       {Case{0, WavLayout::kRiff}, Case{formats::kMaxRiffWavSamples, WavLayout::kRiff},
        Case{formats::kMaxRiffWavSamples + 1, WavLayout::kRf64},
        Case{kTwelveHours, WavLayout::kRf64}}) {
    EXPECT_EQ(formats::WavLayoutFor(c.samples), c.layout) << c.samples;
  }
  const std::vector<uint8_t> largest = formats::WavHeader(formats::kMaxRiffWavSamples, 49'716);
  ASSERT_EQ(largest.size(), 44u);
  EXPECT_EQ(std::memcmp(largest.data(), "RIFF", 4), 0);
  EXPECT_EQ(Read32(largest, 4), 0xFFFFFFFEu);  // 36 + 2 x samples, exactly: one more is 2^32
  EXPECT_EQ(Read32(largest, 40), 2 * formats::kMaxRiffWavSamples);

  const std::vector<uint8_t> long_one = formats::WavHeader(kTwelveHours, 49'716);
  ASSERT_EQ(long_one.size(), 80u);
  EXPECT_EQ(std::memcmp(long_one.data(), "RF64", 4), 0);
  EXPECT_EQ(Read32(long_one, 4), 0xFFFFFFFFu);
  EXPECT_EQ(std::memcmp(&long_one[12], "ds64", 4), 0);
  EXPECT_EQ(Read64(long_one, 20), 72 + 2 * kTwelveHours);  // the file's size less 8
  EXPECT_EQ(Read64(long_one, 28), 2 * kTwelveHours);       // the data's
  EXPECT_EQ(Read64(long_one, 36), kTwelveHours);           // frames
  EXPECT_EQ(std::memcmp(&long_one[72], "data", 4), 0);
  EXPECT_EQ(Read32(long_one, 76), 0xFFFFFFFFu);
}

// The RF64 form is one libsndfile reads: the rate, the length from ds64, every sample.
TEST(WavImage, Rf64IsReadByLibsndfile) {
  const std::vector<int16_t> samples = Ramp(1'000);
  std::vector<uint8_t> image = formats::WavHeader(samples.size(), 44'100, WavLayout::kRf64);
  const std::vector<uint8_t> data = formats::RawImage(samples);
  image.insert(image.end(), data.begin(), data.end());
  const ReadBack back = SndfileRead(image);
  EXPECT_EQ(back.info.format, SF_FORMAT_RF64 | SF_FORMAT_PCM_16);
  EXPECT_EQ(back.info.samplerate, 44'100);
  EXPECT_EQ(back.info.channels, 1);
  EXPECT_EQ(back.samples, samples);
}

}  // namespace
