// The chip of a run, rendered as the run goes: feed it every write, take the samples up to a
// moment once that moment has passed. The same samples as OplRecorder's render at the end, with
// nothing kept but the writes not yet rendered.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/emu_time.h"
#include "platform/opl2/timed_chip.h"

namespace host {

class RunningChip {
 public:
  void Record(uint8_t reg, uint8_t value, platform::EmuTime time);
  // The native samples from the last call up to the one `time` falls in (not included).
  std::span<const int16_t> RenderUpTo(platform::EmuTime time);

 private:
  platform::TimedChip chip_;
  std::vector<int16_t> block_;
};

}  // namespace host
