// VgmRecorder: the VGM of a run made as its writes come, each held only until the run is known
// to go on past it, is the file of the whole list of writes cut where the run ended, for the two
// cuts: a whole run from power-on, and a span of a run.
#include "host/record/vgm_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "formats/vgm.h"
#include "platform/opl2/opl2_timing.h"
#include "playback/session.h"

namespace {

using host::VgmRecorder;
using platform::opl2::SampleAt;

constexpr uint64_t kNsPerSecond = 1'000'000'000;

TEST(VgmRecorderTiming, VgmTickLandsOnTheSampleOrTheNext) {
  size_t exact = 0;
  constexpr uint64_t kSamples = 200'000;
  for (uint64_t s = 0; s < kSamples; ++s) {
    const uint64_t tick = VgmRecorder::FirstTickAtOrAfter(s);
    const uint64_t lands = formats::NativeSampleOfTick(tick, formats::kYm3812Clock);
    ASSERT_TRUE(lands == s || lands == s + 1) << s;
    ASSERT_TRUE(tick == 0 || formats::NativeSampleOfTick(tick - 1, formats::kYm3812Clock) < s) << s;
    exact += lands == s;
  }
  // A tick is 1.127 samples long, so 44,100 / 49,715.9 of the samples hold one.
  EXPECT_NEAR(double(exact) / kSamples, 44'100 / platform::opl2::kNativeRateHz, 0.001);
  EXPECT_EQ(VgmRecorder::FirstTickAtOrAfter(49'715), 44'100u);
}

TEST(VgmRecorderTiming, FirstSampleReachingIsWhereTheTicksGetThere) {
  std::vector<uint64_t> ticks;
  for (uint64_t t = 0; t < 100'000; ++t) ticks.push_back(t);
  for (uint64_t t : {uint64_t{44'100} * 43'200, uint64_t{1} << 40}) {
    for (uint64_t k = 0; k < 100; ++k) ticks.push_back(t + k);
  }
  for (const uint64_t tick : ticks) {
    const uint64_t s = VgmRecorder::FirstSampleReaching(tick);
    ASSERT_GE(VgmRecorder::FirstTickAtOrAfter(s), tick) << tick;
    ASSERT_TRUE(s == 0 || VgmRecorder::FirstTickAtOrAfter(s - 1) < tick) << tick;
  }
}

struct Write {
  uint64_t time_ns;
  uint8_t reg;
  uint8_t value;
};

// A run's writes up to `end_ns`: one a millisecond (fewer over hours), from `from_ns`, and one
// every 3 us over the last 400 us, where the cut falls.
std::vector<Write> WritesUpTo(uint64_t from_ns, uint64_t end_ns) {
  std::vector<Write> writes;
  const uint64_t dense_from = end_ns > from_ns + 400'000 ? end_ns - 400'000 : from_ns;
  const uint64_t sparse_step = std::max<uint64_t>(1'000'000, (dense_from - from_ns) / 2'000);
  uint8_t value = 0;
  for (uint64_t t = from_ns; t < dense_from; t += sparse_step) writes.push_back({t, 0xA0, ++value});
  for (uint64_t t = dense_from; t <= end_ns; t += 3'000) writes.push_back({t, 0xB0, ++value});
  writes.push_back({end_ns, 0x40, ++value});  // made at the very end
  return writes;
}

// The image a recorder gives, its data as it came with the header in front.
struct Streamed {
  std::vector<uint8_t> data;
  VgmRecorder recorder{[this](std::span<const uint8_t> bytes) {
    data.insert(data.end(), bytes.begin(), bytes.end());
  }};
  std::vector<uint8_t> With(const std::vector<uint8_t>& header) const {
    std::vector<uint8_t> image = header;
    image.insert(image.end(), data.begin(), data.end());
    return image;
  }
};

const formats::Gd3Tag kTag{"title", "", "", "", "", "", ""};

// A whole run: the writes before its last sample, each at its first tick at or after its sample
// (those on the sample before the last may fall on the last tick, and stay), the file that tick
// long.
TEST(VgmRecorder, AWholeRunIsCutBeforeItsLastSample) {
  for (const uint64_t end_ns :
       {uint64_t{1'000'000}, uint64_t{1'000'000'007}, uint64_t{61'900'000'013},
        uint64_t{3'600} * kNsPerSecond + 1, uint64_t{43'200} * kNsPerSecond + 999}) {
    SCOPED_TRACE(end_ns);
    Streamed streamed;
    const uint64_t end_sample = SampleAt(end_ns);
    std::vector<formats::VgmWrite> kept;
    const std::vector<Write> writes = WritesUpTo(0, end_ns);
    for (const Write& w : writes) {
      streamed.recorder.Record(w.reg, w.value, SampleAt(w.time_ns));
      if (SampleAt(w.time_ns) < end_sample) {
        kept.push_back({VgmRecorder::FirstTickAtOrAfter(SampleAt(w.time_ns)), w.reg, w.value});
      }
    }
    const std::vector<uint8_t> expected = formats::BuildVgm(
        kept, VgmRecorder::FirstTickAtOrAfter(end_sample), formats::kYm3812Clock, kTag);
    EXPECT_EQ(streamed.With(streamed.recorder.FinishRun(end_sample, kTag)), expected);
    EXPECT_LT(kept.size(), writes.size());  // the writes on the last sample are not heard
  }
}

// A span from a tune's start: the writes counted from its first sample (those of the start-up
// before it at tick 0), round(length x 44,100) ticks long, the writes at or past the last tick
// left out; whatever the span's start and length.
TEST(VgmRecorder, ASpanIsCutAtItsLastTick) {
  struct Case {
    uint64_t start_ns;
    uint64_t length_ns;
  };
  const Case cases[] = {
      {0, 1'000'000},
      {3'000'017, 10'000'007},
      {3'000'017, 999'999},
      {48'123'456, 1'000'012'345},
      {48'123'456, 61'900'000'000},
      {1'000'000'001, uint64_t{3'600} * kNsPerSecond + 22'675},
      {7'777'777, uint64_t{43'200} * kNsPerSecond + 11'337},
      {7'777'777, uint64_t{43'200} * kNsPerSecond + 11'338},
  };
  size_t cut_off = 0;  // writes made within the span but past its last tick, in all the cases
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start_ns << " + " << c.length_ns);
    const uint64_t first = SampleAt(c.start_ns);
    const uint64_t total_ticks = playback::CountAtRate(c.length_ns, formats::kVgmTickRate);
    Streamed streamed;
    std::vector<formats::VgmWrite> kept;
    const uint64_t start_up = c.start_ns > 2'000'000 ? c.start_ns - 2'000'000 : 0;
    for (const Write& w : WritesUpTo(start_up, c.start_ns + c.length_ns)) {
      const uint64_t sample = SampleAt(w.time_ns);
      const uint64_t span_sample = sample <= first ? 0 : sample - first;
      streamed.recorder.RecordSpan(w.reg, w.value, span_sample);
      const uint64_t tick = VgmRecorder::FirstTickAtOrAfter(span_sample);
      if (tick < total_ticks) {
        kept.push_back({tick, w.reg, w.value});
      } else {
        ++cut_off;
      }
    }
    const std::vector<uint8_t> expected =
        formats::BuildVgm(kept, total_ticks, formats::kYm3812Clock, kTag);
    EXPECT_EQ(streamed.With(streamed.recorder.FinishSpan(c.length_ns, kTag)), expected);
  }
  EXPECT_GT(cut_off, 0u);
}

}  // namespace
