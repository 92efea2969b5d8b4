// The OPL2 chip emulator driven by timestamped register writes.
//
// The program's writes arrive with the emulated time at which it made them; Render makes the
// chip's native samples (one every 72 master clocks, 20,114 ns) from a render position onward and
// applies every write before the first sample whose time is at or after the write's time, so a
// write lands on its exact sample whatever the block sizes. Writes that arrive late (behind the
// render position) land before the next sample made.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/emu_time.h"
#include "platform/opl2/opl2_chip.h"

namespace host {

struct TimedWrite {
  uint8_t reg = 0;
  uint8_t value = 0;
  platform::EmuTime time = 0;
};

class TimedChip {
 public:
  static constexpr double kSampleRate =
      static_cast<double>(platform::Opl2Chip::kClockHz) / platform::Opl2Chip::kClocksPerSample;
  static constexpr double kSampleNs = 1e9 / kSampleRate;

  // Writes in the order the program made them.
  void Queue(std::span<const TimedWrite> writes);
  // Moves the render position (a jump: no samples are made for the time skipped; the writes
  // before the new position still land, in order, before the next sample).
  void SetRenderTime(double time_ns) { render_time_ns_ = time_ns; }
  double RenderTime() const { return render_time_ns_; }
  void Render(std::span<int16_t> out);

 private:
  platform::Opl2Chip chip_;
  std::vector<TimedWrite> queued_;
  size_t next_ = 0;
  double render_time_ns_ = 0;  // time of the next sample
};

}  // namespace host
