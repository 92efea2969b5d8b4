// HeardViews: the page's views show the slice whose sound is heard, not the newest made; the
// meters see the loudest of the slices heard between two looks; a scope's history ends at the
// moment heard, inside the slice that plays.
#include "web/heard_views.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/opl2/opl2_timing.h"

namespace web {
namespace {

// A slice of `count` samples that number themselves on channel 0 from `first`, at `level` on
// channel 1, its status's line `line`.
void TakeSlice(HeardViews& views, int line, int16_t first, size_t count, int16_t level,
               double heard_s) {
  std::vector<platform::Opl2ChannelSamples> samples(count);
  for (size_t i = 0; i < count; ++i) {
    samples[i][0] = static_cast<int16_t>(first + i);
    samples[i][1] = level;
  }
  playback::Status status;
  status.line = static_cast<uint8_t>(line);
  views.Take(status, samples, heard_s);
}

TEST(HeardViewsTest, TheViewsShowTheSliceHeardNow) {
  HeardViews views;
  TakeSlice(views, 1, 0, 100, 1'000, 0.10);
  TakeSlice(views, 2, 100, 100, 4'000, 0.20);
  TakeSlice(views, 3, 200, 100, 2'000, 0.30);
  EXPECT_EQ(views.Look(0.05).status, nullptr) << "nothing heard yet";

  struct Case {
    double now_s;
    int line;
    float channel1_peak;  // the loudest heard since the look before, 0 when none was
  };
  const float full = 1.0f / platform::opl2::kCarrierFullScale;
  const Case cases[] = {
      {0.15, 1, 1'000 * full},
      {0.35, 3, 4'000 * full},  // two heard at once: the louder of them
      {0.40, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now_s);
    const HeardViews::Heard heard = views.Look(c.now_s);
    ASSERT_NE(heard.status, nullptr);
    EXPECT_EQ(heard.status->line, c.line);
    EXPECT_FLOAT_EQ(heard.peaks[1], c.channel1_peak);
    EXPECT_FLOAT_EQ(heard.peaks[2], 0);
  }
}

TEST(HeardViewsTest, AScopesHistoryEndsAtTheMomentHeard) {
  HeardViews views;
  TakeSlice(views, 1, 1, 100, 0, 1.0);
  TakeSlice(views, 2, 101, 100, 0, 2.0);
  std::vector<int16_t> history(8);

  views.Look(1.0);  // the first slice's end: its last sample
  views.History(0, history);
  EXPECT_EQ(history, (std::vector<int16_t>{93, 94, 95, 96, 97, 98, 99, 100}));

  // 40 samples' time into the second slice (the samples come at the chip's rate).
  views.Look(1.0 + 40 / platform::opl2::kNativeRateHz + 1e-9);
  views.History(0, history);
  EXPECT_EQ(history.back(), 140);

  // Later than the newest slice: no further than what was made.
  views.Look(5.0);
  views.History(0, history);
  EXPECT_EQ(history.back(), 200);

  // More history than was made: silence before the first sample.
  std::vector<int16_t> longer(250);
  views.History(0, longer);
  EXPECT_EQ(longer[49], 0);
  EXPECT_EQ(longer[50], 1);
  EXPECT_EQ(longer[249], 200);
}

}  // namespace
}  // namespace web
