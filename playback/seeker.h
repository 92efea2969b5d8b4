// Seeking in real time. The program waits (Delay) with the machine fast-forwarding on its
// virtual clock (Machine::FastForward) until the player has played the ticks wanted: the timer
// interrupt plays them, the BIOS counts its ticks and the chip gets every write at its own
// emulated time, exactly as if that stretch had played, only at the speed of the host; then the
// machine goes on in real time from there. Back is the tune started again and fast-forwarded to
// the tick wanted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "playback/loop_watch.h"
#include "player/player.h"

namespace playback {

inline constexpr double kSeekSeconds = 10.0;

// Where a tune is read from, as PlayTuneFile takes it.
struct TuneFile {
  std::string path;
  int32_t offset = 0;
  int32_t size = 0;  // 0: to the end, at most 65,528 bytes
};

class Seeker {
 public:
  Seeker(platform::Machine& machine, player::Player& player, LoopWatch& watch, TuneFile file)
      : machine_(machine), player_(player), watch_(watch), file_(std::move(file)) {}

  // The tune has just started (again): the watch has been started.
  void Started();
  // After each wait: keeps where each order entry that played began.
  void Note();
  // kSeekSeconds of ticks at the tune's tick rate.
  uint64_t SecondsTicks() const;

  // Fast-forwards until `count` more ticks have played, or the tune stops (at most an hour).
  void RunTicks(uint64_t count);
  // Fast-forwards until another order entry plays, or the same one again after a loop (at most
  // an hour).
  void RunUntilNextEntry();
  // The tune from its start again, at `volume`, run forward to `ticks`. False when it no longer
  // starts.
  bool Restart(uint64_t ticks, uint8_t volume);
  // Where the entry before the one that plays began, in ticks played (0 for the first).
  uint64_t PreviousEntryStart() const;

 private:
  // Fast-forwards until `done` holds, the tune stops, or an hour more than `ticks` take has gone
  // by; the watch looks after every step (a step is 1 ms, so at each tick on its own).
  void FastForward(uint64_t ticks, const std::function<bool()>& done);

  struct EntryStart {
    uint16_t order_pos;
    uint64_t ticks;  // TicksPlayed when it began
  };
  platform::Machine& machine_;
  player::Player& player_;
  LoopWatch& watch_;
  TuneFile file_;
  std::vector<EntryStart> entry_starts_;
};

}  // namespace playback
