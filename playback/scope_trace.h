// One channel's oscilloscope, as the video and the page draw it: the stretch of a channel's
// samples to show, found by a trigger so that a steady wave stands still from one picture to the
// next, and that stretch reduced to one vertical span per column of the scope.
//
// The trigger is a rising zero crossing with hysteresis: the signal must first fall below half
// its deepest trough in the history (and below -kScopeHysteresis), so that the ripples of a
// wave's harmonics around zero do not count, then reach 0 or more. Of the crossings in the history,
// the one taken is the latest that leaves half a window after it within the history; the window is
// centred on it. Each picture shows the newest such crossing, so a wave of any period is shown at
// the same phase every time. With no crossing (a silent channel, a wave slower than the history)
// the newest window is shown as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/opl2/opl2_chip.h"

namespace playback {

// Samples in a window: 20.6 ms at the chip's rate, two periods of a 100 Hz note.
inline constexpr size_t kScopeWindowSamples = 1'024;
// The history a trace looks into for its trigger: the window and one more before it.
inline constexpr size_t kScopeHistorySamples = 2 * kScopeWindowSamples;
// One carrier at full level in a channel's output (the chip's own constant, the meters' 0 dB):
// the scope's full height. The scale is fixed, so that a scope shows a channel's level as it is
// heard and as its meter reads it, a quiet channel small; two operators added or a drum, which
// can reach twice as far, are clamped to the height.
inline constexpr int kScopeFullScale = platform::opl2::kCarrierFullScale;
// The least fall below zero that arms the trigger, 1/64 of the full height.
inline constexpr int kScopeHysteresis = kScopeFullScale / 64;

// One column's span, in units of the full height: -1 at the bottom, +1 at the top.
struct ScopeColumn {
  float low = 0;
  float high = 0;
};

struct ScopeTrace {
  std::vector<ScopeColumn> columns;
  bool triggered = false;  // the window is centred on a rising crossing
};

// Where the window begins in `history` (the channel's samples, oldest first), by the trigger rule
// above, for a window of `window` samples; 0 when the history is no longer than the window.
size_t ScopeWindowStart(std::span<const int16_t> history, size_t window, bool& triggered);

// The window that ScopeWindowStart finds, as `width` columns: each column's samples, joined to
// the last sample of the column before it so that the trace has no gaps, from their lowest to
// their highest, scaled by kScopeFullScale and clamped to the height.
ScopeTrace TraceScope(std::span<const int16_t> history, size_t window, int width);

}  // namespace playback
