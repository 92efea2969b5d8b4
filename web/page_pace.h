// How a program that blocks in its waits shares the browser's one thread with the page.
//
// The machine runs on the virtual clock: emulated time moves by 1 us per port access and jumps
// from wait to wait, and a wait ends in a safe point. At every safe point the pace looks at the
// emulated time; once it has passed the end of the current slice it hands the thread back to the
// browser (ASYNCIFY unwinds the whole call stack of Machine::Run, the program's main line and the
// wait, and rewinds it when the browser calls back), so nothing of the program changes for it.
//
//   real time: one slice per animation frame, up to the present; a tab that was hidden for a
//              while goes on where it stopped rather than racing through the time it missed
//   as fast as it goes (the capture): slices of about 40 ms of the page's own time, so the page
//              stays responsive; emulated time is whatever the program makes it
#pragma once

#include <cstdint>
#include <functional>

#include "platform/machine.h"

namespace web {

class PagePace {
 public:
  enum class Kind : uint8_t { kRealTime, kAsFastAsItGoes };

  // `before_yield` runs just before the thread goes back (draw the newest frame, hand over the
  // sound made so far), `after_yield` as it comes back (take in the page's input). The pace
  // observes the machine's safe points from now on.
  PagePace(platform::Machine& machine, Kind kind, std::function<void()> before_yield,
           std::function<void()> after_yield = {});

  // The page's clock, in ms (performance.now).
  static double PageNowMs();

 private:
  void AtSafePoint();

  platform::Machine& machine_;
  Kind kind_;
  std::function<void()> before_yield_;
  std::function<void()> after_yield_;
  platform::EmuTime slice_end_ = 0;
  double epoch_ms_ = 0;       // real time: the page's time at which emulated time was 0
  double last_yield_ms_ = 0;  // as fast as it goes
  uint32_t safe_points_ = 0;  // as fast as it goes: safe points since the clock was last read
};

}  // namespace web
