/*
 * Converts emulated time to a dot count and back, and finds the retrace state from the dot's
 * position in its frame.
 */
#include "platform/vga_timing.h"

namespace platform {

namespace {
uint64_t DotAt(EmuTime time) {
  return MulDivFloor(time, VgaTiming::kDotClockHz, kNsPerSecond);
}
EmuTime TimeOfDot(uint64_t dot) {
  // Rounding up pairs with the floor in DotAt: a dot lasts about 39.7 ns, so the returned time
  // already lies in that dot.
  return MulDivCeil(dot, kNsPerSecond, VgaTiming::kDotClockHz);
}
}  // namespace

uint8_t VgaTiming::Status(EmuTime time) {
  const bool retrace = DotAt(time) % kDotsPerFrame < kRetraceDots;
  return retrace ? (kStatusVerticalRetrace | kStatusDisplayDisabled) : 0;
}

EmuTime VgaTiming::RetraceStart(uint64_t refresh) {
  // Refresh numbers start at 1; 0 would wrap the unsigned subtraction.
  return TimeOfDot((refresh - 1) * kDotsPerFrame);
}

EmuTime VgaTiming::NextEdgeAfter(EmuTime time) {
  const uint64_t dot = DotAt(time);
  const uint64_t frame_start = dot - dot % kDotsPerFrame;
  // Dot 1,599 gives edge 1,600, the retrace's end; dot 1,600 gives 359,200, the next start.
  const uint64_t edge =
      dot - frame_start < kRetraceDots ? frame_start + kRetraceDots : frame_start + kDotsPerFrame;
  return TimeOfDot(edge);
}

}  // namespace platform
