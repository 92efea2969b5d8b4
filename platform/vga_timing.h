// The VGA's frame timing and input status register 1.
//
//   3DAh (R)  input status 1: bit 3 vertical retrace in progress; bit 0 display disabled
//             (set here for the whole vertical retrace; horizontal blanking is not modelled)
//
// Both modes the machine offers (0x13 and 0x03) run the 25.175 MHz dot clock with 800 x 449
// dots per frame, which gives 70.086 frames per second (14.268 ms). Each frame begins with its
// vertical retrace, 2 lines (1,600 dots) long. Frame n (from 0) starts at dot n x 359,200
// counted from power-on; its retrace is refresh number n + 1. Times are computed from dot
// counts with integer arithmetic, so the n-th retrace never drifts.
#pragma once

#include <cstdint>

#include "platform/emu_time.h"

namespace platform {

class VgaTiming {
 public:
  static constexpr uint64_t kDotClockHz = 25'175'000;
  static constexpr uint64_t kDotsPerLine = 800;
  static constexpr uint64_t kLinesPerFrame = 449;
  static constexpr uint64_t kDotsPerFrame = kDotsPerLine * kLinesPerFrame;  // 359,200
  static constexpr uint64_t kRetraceDots = 2 * kDotsPerLine;                // 1,600
  // One frame to the nearest nanosecond, for a host that paces its drawing by the monitor; the
  // machine itself places every retrace from dot counts (RetraceStart), so it never drifts.
  static constexpr uint64_t kFrameNsNearest =
      (kDotsPerFrame * kNsPerSecond + kDotClockHz / 2) / kDotClockHz;

  static constexpr uint8_t kStatusDisplayDisabled = 0x01;
  static constexpr uint8_t kStatusVerticalRetrace = 0x08;

  // Input status 1 as read at `time`.
  static uint8_t Status(EmuTime time);
  static bool InRetrace(EmuTime time) { return Status(time) & kStatusVerticalRetrace; }
  // Start of retrace number `refresh` (1 = the one that begins at power-on).
  static EmuTime RetraceStart(uint64_t refresh);
  // The first moment after `time` at which bit 3 changes (a retrace starts or ends).
  static EmuTime NextEdgeAfter(EmuTime time);
};

}  // namespace platform
