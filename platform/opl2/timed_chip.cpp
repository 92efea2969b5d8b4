#include "platform/opl2/timed_chip.h"

#include <algorithm>
#include <cmath>

namespace host {

void TimedChip::Queue(std::span<const TimedWrite> writes) {
  if (writes.empty()) return;
  queued_.erase(queued_.begin(), queued_.begin() + static_cast<ptrdiff_t>(next_));
  next_ = 0;
  queued_.insert(queued_.end(), writes.begin(), writes.end());
}

void TimedChip::Render(std::span<int16_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    while (next_ < queued_.size() && static_cast<double>(queued_[next_].time) <= render_time_ns_) {
      chip_.WriteRegister(queued_[next_].reg, queued_[next_].value);
      ++next_;
    }
    size_t run = out.size() - done;
    if (next_ < queued_.size()) {
      // Samples before the next write: those whose time is still before it.
      const double until = (static_cast<double>(queued_[next_].time) - render_time_ns_) / kSampleNs;
      run = std::min(run, static_cast<size_t>(std::max(1.0, std::ceil(until))));
    }
    chip_.Generate(out.subspan(done, run));
    done += run;
    render_time_ns_ += static_cast<double>(run) * kSampleNs;
  }
}

}  // namespace host
