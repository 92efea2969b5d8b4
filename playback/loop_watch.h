// Counts the loops of a tune's order list while it plays, from the replay engine's position as
// the player shows it between ticks.
//
// A loop is an order advance (after line 63, or through a pattern break) that lands on the same
// or an earlier order entry than the one that played: playing ran past the last entry and went
// on at entry 0, or followed a jump marker back. A jump marker that leads forward is no loop. A
// tune always loops: every advance that is no loop moves to a later entry, and there are at most
// 255 of them.
//
// The watch looks at the player at every safe point of the machine (OnSafePoint), where no tick
// is half done, and so sees every tick on its own: a tick plays a line when SpeedCount was 0
// before it; the line advanced the order when it was line 63, or when the tick ended with
// SpeedCount equal to Speed (a pattern break sets the count to Speed, an ordinary line tick to
// Speed - 1).
//
// It also keeps the position of the line that the last line tick played, for a status display
// (the player's own OrderPos and LineNumber name the next line).
#pragma once

#include <cstdint>

#include "player/player.h"

namespace playback {

class LoopWatch {
 public:
  explicit LoopWatch(const player::Player& player) : player_(player) {}

  // The tune has just started: its first tick is the next one. Loops count from 0.
  void Start();
  // At every safe point of the machine.
  void Observe();

  uint32_t Loops() const { return loops_; }
  // Ticks played since Start.
  uint64_t TicksPlayed() const { return seen_ticks_ - start_ticks_; }
  // The order entry and line of the last line tick (before the first: where the tune starts).
  uint16_t PlayedOrderPos() const { return played_order_pos_; }
  uint8_t PlayedLine() const { return played_line_; }
  // TicksPlayed just after the line tick that moved PlayedOrderPos to the entry it names (0 for
  // where the tune starts): where that entry began, however late somebody looks.
  uint64_t PlayedOrderPosBegan() const { return played_order_pos_began_; }

 private:
  void TakeBefore();

  const player::Player& player_;
  bool started_ = false;
  uint64_t start_ticks_ = 0;
  uint64_t seen_ticks_ = 0;  // TicksFinished at the last look
  uint32_t loops_ = 0;
  uint16_t played_order_pos_ = 0;
  uint8_t played_line_ = 0;
  uint64_t played_order_pos_began_ = 0;
  // The position before the next tick.
  bool next_is_line_tick_ = false;
  uint16_t order_pos_ = 0;
  uint8_t line_number_ = 0;
};

}  // namespace playback
