// The page's WAV bound, and the header and samples its image is made of, natively: the decision that guards the render is made on the
// count of samples alone, so the edges of 4 GiB and of the page's limit are tested here without
// making the files.
#include "web/wav_limit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/wav.h"
#include "formats/wav_header.h"

namespace {

uint32_t Field32(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<uint32_t>(bytes[at + 3]) << 24;
}

TEST(WavLimitTest, RefusesTheFirstSampleThatPassesEachLimit) {
  constexpr uint64_t kGiB = uint64_t{1} << 30;
  struct Case {
    uint64_t limit_bytes;
    uint64_t most_samples;  // the last count that fits
    std::string refusal;    // for one sample more
  };
  const Case cases[] = {
      {web::kPageWavLimitBytes, (web::kPageWavLimitBytes - 44) / 2,
       "its WAV would pass the page's limit of 512 MiB (1:29:59 of music)"},
      {1000, 478, "its WAV would pass the page's limit of 1000 bytes (0:00 of music)"},
      // A limit at or past 4 GiB is held to 4 GiB: a plain WAV's sizes are 32-bit.
      {4 * kGiB, (4 * kGiB - 44) / 2,
       "its WAV would pass 4 GiB, the most a WAV file's sizes can say (11:59:55 of music)"},
      {64 * kGiB, (4 * kGiB - 44) / 2,
       "its WAV would pass 4 GiB, the most a WAV file's sizes can say (11:59:55 of music)"},
      {44, 0, "its WAV would pass the page's limit of 44 bytes (0:00 of music)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit_bytes);
    EXPECT_EQ(web::MostWavSamples(c.limit_bytes), c.most_samples);
    EXPECT_LE(web::NativeWavBytes(c.most_samples), c.limit_bytes);
    EXPECT_EQ(web::WavPastLimit(c.most_samples, c.limit_bytes), "");
    EXPECT_EQ(web::WavPastLimit(c.most_samples + 1, c.limit_bytes), c.refusal);
  }
  // A day of music, what a tune that never loops runs to, is refused, never wrapped.
  const uint64_t day = uint64_t{86'400} * formats::kNativeRateHeaderHz;
  EXPECT_NE(web::WavPastLimit(day, 64 * kGiB), "");
  EXPECT_NE(web::WavPastLimit(day, web::kPageWavLimitBytes), "");
}

TEST(WavLimitTest, TheHeaderOfTheLongestWavSaysItsWholeSize) {
  const uint64_t most = web::MostWavSamples(web::kMostWavFileBytes);
  const std::vector<uint8_t> header = formats::WavHeader(most, formats::kNativeRateHeaderHz);
  ASSERT_EQ(header.size(), web::kWavHeaderBytes);
  EXPECT_EQ(Field32(header, 4), web::NativeWavBytes(most) - 8);  // RIFF: all after its size
  EXPECT_EQ(Field32(header, 40), most * 2);                      // data
  EXPECT_EQ(Field32(header, 24), formats::kNativeRateHeaderHz);
}

TEST(WavLimitTest, TheWholeImageIsTheHeaderAndTheSamplesLittleEndian) {
  const std::vector<int16_t> samples = {0, 1, -1, 0x1234, -32768};
  std::vector<uint8_t> image = formats::WavHeader(samples.size(), formats::kNativeRateHeaderHz);
  const std::vector<uint8_t> bytes = formats::RawImage(samples);
  image.insert(image.end(), bytes.begin(), bytes.end());
  ASSERT_EQ(image.size(), web::NativeWavBytes(samples.size()));
  EXPECT_EQ(Field32(image, 4), 36u + 10u);
  EXPECT_EQ(Field32(image, 40), 10u);
  const std::vector<uint8_t> data(image.begin() + 44, image.end());
  EXPECT_EQ(data, (std::vector<uint8_t>{0, 0, 1, 0, 0xFF, 0xFF, 0x34, 0x12, 0x00, 0x80}));
}

}  // namespace
