#include "web/page_pace.h"

#include <emscripten.h>

#include <algorithm>

#include "platform/emu_time.h"

// The two ways of giving the thread back, named in the link's ASYNCIFY_IMPORTS
// (web/CMakeLists.txt): the calls that may unwind the stack.
//
// Gives the thread back until the browser draws its next frame (or, in a hidden tab where no
// frame comes, a timer fires).
EM_JS(void, kyrn_wait_for_animation_frame, (), {
  Asyncify.handleSleep(function(wake_up) {
    var woken = false;
    function once() {
      if (woken) return;
      woken = true;
      wake_up();
    }
    requestAnimationFrame(once);
    setTimeout(once, 100);
  });
});

// Gives the thread back for as short a time as the browser allows: a message to ourselves runs
// after the events already waiting, without a timer's minimum delay.
EM_JS(void, kyrn_yield_to_browser, (), {
  Asyncify.handleSleep(function(wake_up) {
    var channel = new MessageChannel();
    channel.port1.onmessage = function() {
      wake_up();
    };
    channel.port2.postMessage(0);
  });
});

namespace web {
namespace {

constexpr double kFastSliceMs = 40;
constexpr uint32_t kSafePointsPerClockLook = 2048;
// A real-time slice never covers more than this, so a hidden tab comes back without a rush.
constexpr double kLongestSliceMs = 100;

platform::EmuTime MsToEmu(double ms) {
  return static_cast<platform::EmuTime>(ms * 1e6);
}

}  // namespace

double PagePace::PageNowMs() {
  return emscripten_get_now();
}

PagePace::PagePace(platform::Machine& machine, Kind kind, std::function<void()> before_yield,
                   std::function<void()> after_yield)
    : machine_(machine),
      kind_(kind),
      before_yield_(std::move(before_yield)),
      after_yield_(std::move(after_yield)) {
  epoch_ms_ = PageNowMs() - static_cast<double>(machine_.Now()) / 1e6;
  last_yield_ms_ = PageNowMs();
  slice_end_ = machine_.Now() + MsToEmu(kLongestSliceMs);
  machine_.OnSafePoint([this] { AtSafePoint(); });
}

void PagePace::AtSafePoint() {
  if (kind_ == Kind::kAsFastAsItGoes) {
    if (++safe_points_ < kSafePointsPerClockLook) return;
    safe_points_ = 0;
    if (PageNowMs() - last_yield_ms_ < kFastSliceMs) return;
    before_yield_();
    kyrn_yield_to_browser();
    last_yield_ms_ = PageNowMs();
    if (after_yield_) after_yield_();
    return;
  }
  const platform::EmuTime now = machine_.Now();
  if (now < slice_end_) return;
  before_yield_();
  kyrn_wait_for_animation_frame();
  // The present, as emulated time; behind by more than a slice means the page was away.
  const double present_ms = PageNowMs() - epoch_ms_;
  const double emulated_ms = static_cast<double>(now) / 1e6;
  if (present_ms - emulated_ms > kLongestSliceMs) epoch_ms_ = PageNowMs() - emulated_ms;
  slice_end_ = MsToEmu(PageNowMs() - epoch_ms_);
  if (after_yield_) after_yield_();
}

}  // namespace web
