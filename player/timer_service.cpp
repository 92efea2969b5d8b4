// The timer service: the PIT's channel 0 rate, and the vector-8 handler that ticks the replay
// engine while the previous handler (the BIOS clock) keeps its 18.2 calls a second.
//
//   0x43  PIT control: 0x36 = channel 0, low byte then high byte, mode 3, binary
//   0x40  PIT channel 0 data: divisor low byte, then high byte (0 = 65,536, about 18.2 Hz)
//   0x20  8259A master command: 0x20 = non-specific end of interrupt
#include "player/player.h"

namespace player {

namespace {

constexpr uint16_t kPitControlPort = 0x43;
constexpr uint16_t kPitChannel0Port = 0x40;
constexpr uint8_t kPitChannel0Mode3 = 0x36;
constexpr uint16_t kPicCommandPort = 0x20;
constexpr uint8_t kEndOfInterrupt = 0x20;

// Not the PIT's 1,193,180 Hz: the player has always divided 1,193,080 (50 Hz gives 23,861).
constexpr uint32_t kRateDividend = 1'193'080;

}  // namespace

// The caller disables interrupts and sets TimerIsFast around the call. Rates of 18 and below
// do not fit the 16-bit quotient; the player only asks for 50.
void Player::SetTimerRate(uint16_t rate) {
  const uint16_t divisor = static_cast<uint16_t>(kRateDividend / rate);
  pc_.Out(kPitControlPort, kPitChannel0Mode3);
  pc_.Out(kPitChannel0Port, divisor & 0xFF);
  pc_.Out(kPitChannel0Port, divisor >> 8);
  timer_.TimerDivisor = divisor;
  timer_.TickAccumulator = 0;
}

// Back to the BIOS default; TimerDivisor and TickAccumulator keep their values.
void Player::RestoreTimerRate() {
  pc_.Out(kPitControlPort, kPitChannel0Mode3);
  pc_.Out(kPitChannel0Port, 0x00);
  pc_.Out(kPitChannel0Port, 0x00);
}

// Runs with interrupts disabled from entry to exit and never enables them. The accumulator
// wraps once per 65,536 PIT input counts; those interrupts, and every interrupt at the default
// rate, go on to the previous handler, which counts the time of day and acknowledges the
// interrupt itself. The others end here with an EOI.
void Player::TimerHandler() {
  timer_.TickAccumulator = static_cast<uint16_t>(timer_.TickAccumulator + timer_.TimerDivisor);
  const bool wrapped = timer_.TickAccumulator < timer_.TimerDivisor;
  const bool tick_due = timer_.TuneWantsFastTimer || !timer_.TimerIsFast || wrapped;
  if (tick_due && !PlayerPaused) PlayerTick();
  if (!timer_.TimerIsFast || wrapped) {
    pc_.Call(control_.SavedTimerVector);
  } else {
    pc_.Out(kPicCommandPort, kEndOfInterrupt);
  }
}

}  // namespace player
