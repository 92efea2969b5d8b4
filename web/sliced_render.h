// The page's WAV render in slices: the work runs on the page's one thread, so it gives the thread
// back to the browser every 40 ms of the page's time (the page draws, shows the progress line and
// takes its stop in between), and it ends early when the page asks it to stop.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/opl2/timed_chip.h"

namespace web {

class Slices {
 public:
  // `progress` is the line the page shows while the work runs.
  explicit Slices(std::function<std::string()> progress) : progress_(std::move(progress)) {}

  // Between two steps of the work: once a slice's time has gone, shows the progress line and
  // gives the thread back. True once the page has asked the work to stop.
  bool Between();
  bool Stopped() const { return stopped_; }

 private:
  std::function<std::string()> progress_;
  double slice_began_ms_ = -1;
  bool stopped_ = false;
};

// Renders the chip's `writes` into `image` (a WAV header already in it): the `count` samples from
// sample `first` on, a second of music per step. False, `image` emptied, when it was stopped.
bool RenderWavInSlices(std::span<const platform::SampleWrite> writes, uint64_t first,
                       uint64_t count, Slices& slices, uint64_t& rendered,
                       std::vector<uint8_t>& image);

// The page's progress line ("" clears it).
void ShowProgress(const std::string& line);

}  // namespace web
