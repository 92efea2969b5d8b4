/*
 * Splits each output block at the pending writes, so the chip generates one unbroken run between
 * them.
 */
#include "platform/opl2/timed_chip.h"

#include <algorithm>

namespace platform {

void TimedChip::Queue(std::span<const SampleWrite> writes) {
  if (writes.empty()) return;
  // Applied writes must go before next_ returns to 0, or Render would apply them again.
  queued_.erase(queued_.begin(), queued_.begin() + static_cast<ptrdiff_t>(next_));
  next_ = 0;
  queued_.insert(queued_.end(), writes.begin(), writes.end());
}

void TimedChip::Render(std::span<int16_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    while (next_ < queued_.size() && queued_[next_].sample <= position_) {
      chip_.WriteRegister(queued_[next_].reg, queued_[next_].value);
      ++next_;
    }
    size_t run = out.size() - done;
    // At position_ 100 with 64 samples left and a write at 130, run becomes 30.
    if (next_ < queued_.size()) {
      // The samples before the next write's (at least one, as it lies ahead).
      run = static_cast<size_t>(std::min<uint64_t>(run, queued_[next_].sample - position_));
    }
    chip_.Generate(out.subspan(done, run));
    done += run;
    position_ += run;
  }
}

}  // namespace platform
