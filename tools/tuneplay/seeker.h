// Seeking in real time. The program runs the player's timer handler itself, from its main line
// with interrupts off, as a DOS program would with INT 8, tick after tick without waiting: the
// player and its replay come to exactly the state that playing those ticks gives, and the chip
// gets exactly the same writes, at the speed of the host (all at one instant, so notes sound on
// from the registers as they then stand). Back is the tune started again and run forward to the
// tick wanted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "player/player.h"
#include "tools/tuneplay/loop_watch.h"
#include "tools/tuneplay/tuneplay_options.h"

namespace tuneplay {

inline constexpr double kSeekSeconds = 10.0;

class Seeker {
 public:
  Seeker(platform::Machine& machine, player::Player& player, LoopWatch& watch,
         const Options& options, const std::string& file)
      : machine_(machine), player_(player), watch_(watch), options_(options), file_(file) {}

  // The tune has just started (again): the watch has been started.
  void Started();
  // After each wait: keeps where each order entry that played began.
  void Note();
  // kSeekSeconds of ticks at the tune's tick rate.
  uint64_t SecondsTicks() const;

  // Runs ticks now until `count` more have played (one more may come from the timer as
  // interrupts go back on); fewer when the tune stops or a call of the handler plays no tick.
  void RunTicks(uint64_t count);
  // Runs ticks until another order entry plays, or the same one again after a loop (at most an
  // hour of them).
  void RunUntilNextEntry();
  // The tune from its start again, at `volume`, run forward to `ticks`. False when it no longer
  // starts.
  bool Restart(uint64_t ticks, uint8_t volume);
  // Where the entry before the one that plays began, in ticks played (0 for the first).
  uint64_t PreviousEntryStart() const;

 private:
  struct EntryStart {
    uint16_t order_pos;
    uint64_t ticks;  // TicksPlayed when it began
  };
  platform::Machine& machine_;
  player::Player& player_;
  LoopWatch& watch_;
  const Options& options_;
  const std::string& file_;
  std::vector<EntryStart> entry_starts_;
};

}  // namespace tuneplay
