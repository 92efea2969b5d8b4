/*
 * Tells from the player's state before and after each tick which line the tick played and whether
 * the order list looped. TakeBefore saves the position, and Observe judges the finished tick
 * against it. Start has to run first, as Observe does nothing until then.
 */
#include "playback/loop_watch.h"

namespace playback {

namespace {
constexpr uint8_t kLastLine = 63;
}

void LoopWatch::Start() {
  started_ = true;
  loops_ = 0;
  start_ticks_ = player_.TicksFinished();
  seen_ticks_ = start_ticks_;
  TakeBefore();
  played_order_pos_ = order_pos_;
  played_line_ = line_number_;
  played_order_pos_began_ = 0;
}

void LoopWatch::TakeBefore() {
  const player::ReplayState& replay = player_.Replay();
  next_is_line_tick_ = player_.TunePlaying() && replay.SpeedCount == 0;
  order_pos_ = replay.OrderPos;
  line_number_ = replay.LineNumber;
}

void LoopWatch::Observe() {
  if (!started_) return;
  const uint64_t finished = player_.TicksFinished();
  if (finished == seen_ticks_ || player_.TicksBegun() != finished) return;  // none new, or mid-tick
  seen_ticks_ = finished;
  const player::ReplayState& replay = player_.Replay();
  if (next_is_line_tick_ && player_.TunePlaying()) {
    // seen_ticks_ already counts this tick here, so TicksPlayed gives the count just after it.
    if (order_pos_ != played_order_pos_) played_order_pos_began_ = TicksPlayed();
    played_order_pos_ = order_pos_;
    played_line_ = line_number_;
    const bool pattern_break = replay.SpeedCount == replay.Speed;
    const bool advanced = pattern_break || line_number_ == kLastLine;
    if (advanced && replay.OrderPos <= order_pos_) ++loops_;
  }
  // Comes last: the tests above need the position from before the tick, which this overwrites.
  TakeBefore();
}

}  // namespace playback
