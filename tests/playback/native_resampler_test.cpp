// NativeResampler: a file's samples at another rate, the length the nearest whole sample, the
// same samples whatever the blocks they come in.
#include "playback/native_resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

TEST(NativeResampler, LengthIsTheNearestWholeSample) {
  struct Case {
    uint64_t native;
    uint32_t rate;
    uint64_t resampled;
  };
  // 49,715.9 native samples are a second.
  for (const Case& c : {Case{0, 44'100, 0}, Case{1, 44'100, 1}, Case{49'716, 44'100, 44'100},
                        Case{49'716, 384'000, 384'001}, Case{497'159, 22'050, 220'500},
                        Case{uint64_t{49'716} * 43'200, 48'000, 2'073'604'055}}) {
    EXPECT_EQ(playback::ResampledLength(c.native, c.rate), c.resampled)
        << c.native << " at " << c.rate;
  }
}

// Fed in blocks of any size, the resampler gives the same samples as in one go, exactly its
// length of them, the converter's tail included.
TEST(NativeResampler, BlocksOfAnySizeGiveTheSameSamples) {
  std::vector<int16_t> native(20'000);
  for (size_t i = 0; i < native.size(); ++i) {
    native[i] = static_cast<int16_t>(12'000 * ((i / 57) % 2 == 0 ? 1 : -1));
  }
  for (const uint32_t rate : {uint32_t{44'100}, uint32_t{96'000}}) {
    const std::vector<int16_t> whole = playback::ResampleNative(native, rate);
    ASSERT_EQ(whole.size(), playback::ResampledLength(native.size(), rate));
    // The tail is the filter's over the input's end, not silence appended: the square wave goes on
    // to the end.
    EXPECT_LT(std::count_if(whole.end() - 100, whole.end(),
                            [](int16_t s) { return std::abs(s) < 6'000; }),
              10)
        << rate;
    for (const size_t block : {size_t{1}, size_t{313}, size_t{16'384}}) {
      std::vector<int16_t> streamed;
      playback::NativeResampler resampler(native.size(), rate,
                                          [&streamed](std::span<const int16_t> out) {
                                            streamed.insert(streamed.end(), out.begin(), out.end());
                                          });
      for (size_t at = 0; at < native.size(); at += block) {
        resampler.Push(std::span(native).subspan(at, std::min(block, native.size() - at)));
      }
      resampler.Finish();
      EXPECT_EQ(streamed, whole) << rate << " Hz in blocks of " << block;
    }
  }
}

}  // namespace
