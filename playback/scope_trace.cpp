#include "playback/scope_trace.h"

#include <algorithm>

namespace playback {

size_t ScopeWindowStart(std::span<const int16_t> history, size_t window, bool& triggered) {
  triggered = false;
  if (history.size() <= window) return 0;
  const size_t half = window / 2;
  // The trigger may lie from half a window in to half a window before the end.
  const size_t last = history.size() - (window - half);
  // Armed below half the deepest trough (at least the hysteresis): a wave's own harmonics may
  // cross zero near its falling edge, never from that deep.
  const int deepest = *std::min_element(history.begin(), history.end());
  const int arm_below = std::min(-kScopeHysteresis, deepest / 2);
  size_t found = 0;
  bool armed = false;
  for (size_t i = 0; i <= last; ++i) {
    const int sample = history[i];
    if (sample < arm_below) {
      armed = true;
    } else if (armed && sample >= 0) {
      armed = false;
      if (i >= half) {
        found = i;
        triggered = true;
      }
    }
  }
  return triggered ? found - half : history.size() - window;
}

ScopeTrace TraceScope(std::span<const int16_t> history, size_t window, int width) {
  ScopeTrace trace;
  if (width <= 0) return trace;
  trace.columns.resize(size_t(width));
  const size_t start = ScopeWindowStart(history, window, trace.triggered);
  const std::span<const int16_t> shown = history.subspan(start, std::min(window, history.size()));
  if (shown.empty()) return trace;
  auto level = [](int sample) {
    return std::clamp(float(sample) / float(kScopeFullScale), -1.0f, 1.0f);
  };
  int previous = shown.front();
  for (int x = 0; x < width; ++x) {
    const size_t begin = shown.size() * size_t(x) / size_t(width);
    const size_t end = std::max(begin + 1, shown.size() * size_t(x + 1) / size_t(width));
    int low = previous;
    int high = previous;
    for (size_t i = begin; i < end && i < shown.size(); ++i) {
      low = std::min<int>(low, shown[i]);
      high = std::max<int>(high, shown[i]);
      previous = shown[i];
    }
    trace.columns[size_t(x)] = {level(low), level(high)};
  }
  return trace;
}

}  // namespace playback
