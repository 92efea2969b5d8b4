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

// Generates `count` samples a run at a time, each run ending before the next queued write:
// generate(first, length) makes samples [first, first + length) of the block.
template <typename Generate>
void TimedChip::RenderRuns(size_t count, Generate generate) {
  size_t done = 0;
  while (done < count) {
    while (next_ < queued_.size() && queued_[next_].sample <= position_) {
      chip_.WriteRegister(queued_[next_].reg, queued_[next_].value);
      ++next_;
    }
    size_t run = count - done;
    if (next_ < queued_.size()) {
      // The samples before the next write's (at least one, as it lies ahead).
      run = static_cast<size_t>(std::min<uint64_t>(run, queued_[next_].sample - position_));
    }
    generate(done, run);
    done += run;
    position_ += run;
  }
}

void TimedChip::Render(std::span<int16_t> out) {
  RenderRuns(out.size(),
             [&](size_t first, size_t length) { chip_.Generate(out.subspan(first, length)); });
}

void TimedChip::Render(std::span<int16_t> out, std::span<Opl2ChannelSamples> channels) {
  RenderRuns(out.size(), [&](size_t first, size_t length) {
    chip_.Generate(out.subspan(first, length), channels.subspan(first, length));
  });
}

}  // namespace platform
