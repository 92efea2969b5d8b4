#include "host/window/frame_pacer.h"

#include <algorithm>

#include "host/frame_store.h"

namespace host {

int FramePacer::WaitMs(Clock::time_point now, int longest_ms) const {
  const auto until_look = std::chrono::ceil<std::chrono::milliseconds>(next_look_ - now).count();
  return static_cast<int>(std::clamp<decltype(until_look)>(until_look, 0, longest_ms));
}

void FramePacer::Looked(Clock::time_point now, bool found, Clock::time_point published) {
  if (found) {
    next_look_ = published + kRefreshPeriod + kLookMargin;
    if (next_look_ <= now) next_look_ = now + kRetryWait;
  } else if (now >= next_look_) {
    // Too early, or the program shows no frames: look again soon, and once a refresh has passed
    // without one, only at the monitor's pace.
    next_look_ = now + (now - published > kRefreshPeriod * 2 ? kRefreshPeriod : kRetryWait);
  }
}

}  // namespace host
