// The scope's trigger and trace: a steady wave of any period and phase is shown at the same phase
// every time, ripples around zero do not trigger it, a silent or too slow channel shows its newest
// window untriggered, and levels are scaled to the full height and clamped to it.
#include "playback/scope_trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace playback {
namespace {

constexpr double kPi = 3.14159265358979323846;

// `count` samples of a sine of `period` samples and amplitude `level`, starting at `phase`
// (in periods), with `ripple` of a wave 16 times as fast added on top.
std::vector<int16_t> Sine(size_t count, double period, double phase, int level, int ripple = 0) {
  std::vector<int16_t> out(count);
  for (size_t i = 0; i < count; ++i) {
    const double t = double(i) / period + phase;
    out[i] =
        int16_t(std::lround(level * std::sin(2 * kPi * t) + ripple * std::sin(2 * kPi * 16 * t)));
  }
  return out;
}

TEST(ScopeTraceTest, ASteadyWaveIsShownAtTheSamePhaseWhateverItsPhaseInTheHistory) {
  struct Case {
    double period;  // samples
    int ripple;
  };
  const Case cases[] = {{113.0, 0}, {37.3, 0}, {401.7, 0}, {250.0, 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE("period " + std::to_string(c.period) + " ripple " + std::to_string(c.ripple));
    const std::vector<int16_t> reference = Sine(kScopeHistorySamples, c.period, 0, 3000, c.ripple);
    bool triggered = false;
    const size_t start = ScopeWindowStart(reference, kScopeWindowSamples, triggered);
    ASSERT_TRUE(triggered);
    // The window's middle is the rising crossing: below zero just before, at or above it there.
    const size_t middle = start + kScopeWindowSamples / 2;
    EXPECT_LT(reference[middle - 1], 0);
    EXPECT_GE(reference[middle], 0);
    const ScopeTrace expected = TraceScope(reference, kScopeWindowSamples, 300);
    for (const double phase : {0.1, 0.37, 0.5, 0.93}) {
      const ScopeTrace shifted = TraceScope(
          Sine(kScopeHistorySamples, c.period, phase, 3000, c.ripple), kScopeWindowSamples, 300);
      ASSERT_TRUE(shifted.triggered);
      double moved = 0;
      for (size_t x = 0; x < expected.columns.size(); ++x) {
        moved += std::abs(shifted.columns[x].high - expected.columns[x].high);
      }
      // Within a sample's step of the wave: the crossing falls on whole samples.
      EXPECT_LT(moved / double(expected.columns.size()), 0.06) << "phase " << phase;
    }
  }
}

TEST(ScopeTraceTest, WithoutACrossingTheNewestWindowIsShownAsItIs) {
  struct Case {
    const char* what;
    std::vector<int16_t> history;
  };
  std::vector<int16_t> ramp(kScopeHistorySamples);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = int16_t(i);  // rises, never falls below 0
  const Case cases[] = {
      {"silence", std::vector<int16_t>(kScopeHistorySamples, 0)},
      {"a ramp", ramp},
      {"ripples inside the hysteresis", Sine(kScopeHistorySamples, 50, 0, kScopeHysteresis - 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool triggered = true;
    EXPECT_EQ(ScopeWindowStart(c.history, kScopeWindowSamples, triggered),
              kScopeHistorySamples - kScopeWindowSamples);
    EXPECT_FALSE(triggered);
  }
  const ScopeTrace flat =
      TraceScope(std::vector<int16_t>(kScopeHistorySamples, 0), kScopeWindowSamples, 64);
  ASSERT_EQ(flat.columns.size(), 64u);
  for (const ScopeColumn& column : flat.columns) {
    EXPECT_EQ(column.low, 0);
    EXPECT_EQ(column.high, 0);
  }
}

TEST(ScopeTraceTest, ColumnsSpanTheirSamplesJoinedUpScaledAndClamped) {
  // Two columns of a window of four: -full, +full, then +2 x full (clamped) and -half.
  const std::vector<int16_t> window = {-kScopeFullScale, kScopeFullScale, 2 * kScopeFullScale,
                                       -kScopeFullScale / 2};
  const ScopeTrace trace = TraceScope(window, window.size(), 2);
  ASSERT_EQ(trace.columns.size(), 2u);
  EXPECT_FLOAT_EQ(trace.columns[0].low, -1);
  EXPECT_FLOAT_EQ(trace.columns[0].high, 1);
  // Joined to the last sample of the column before (+full), so no gap is left.
  EXPECT_FLOAT_EQ(trace.columns[1].low, -0.5f);
  EXPECT_FLOAT_EQ(trace.columns[1].high, 1);
  // More columns than samples: each column still shows a sample, none is left empty.
  const ScopeTrace wide = TraceScope(window, window.size(), 10);
  ASSERT_EQ(wide.columns.size(), 10u);
  EXPECT_FLOAT_EQ(wide.columns[9].low, -0.5f);
  // A history shorter than the window: what there is, from its start.
  bool triggered = true;
  EXPECT_EQ(ScopeWindowStart(window, kScopeWindowSamples, triggered), 0u);
  EXPECT_FALSE(triggered);
}

}  // namespace
}  // namespace playback
