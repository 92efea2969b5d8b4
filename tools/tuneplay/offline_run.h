// tuneplay's offline mode: the tune plays on an emulated PC with a virtual clock and no audio
// device, through the player's public operations exactly as a program would use them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/machine.h"
#include "player/play_result.h"
#include "tools/tuneplay/tuneplay_options.h"

namespace tuneplay {

// What a run hands to anyone who listens: every port write (the write log) and every register
// write that reaches the chip (a recorder of sound, which takes its time stamps from here).
// `started` is called when PlayTuneFile has said that the tune plays, `ended` when the playing
// is over, before the program returns and its exit hook resets the chip.
struct RunTaps {
  std::function<void(uint16_t port, uint8_t value, uint64_t ticks_begun)> port_write;
  std::function<void(uint8_t reg, uint8_t value, platform::EmuTime time)> opl_write;
  std::function<void()> started;
  std::function<void()> ended;
};

struct RunOutcome {
  player::PlayResult result = player::kTunePlays;  // what PlayTuneFile gave
  int machine_exit_code = 0;                       // what the program ended with
  uint64_t ticks = 0;                              // PlayerTick calls begun
  platform::EmuTime start_time = 0;                // when PlayTuneFile returned
  platform::EmuTime stop_time = 0;                 // when the playing ended (the tune started)
  platform::EmuTime end_time = 0;                  // when the machine stopped
};

// With --loops alone an offline run is bounded by a day of emulated time, as --seconds is.
inline constexpr uint64_t kMaxLoopsPlayMs = 86'400'000;

// Builds the machine, runs the program (InstallPlayer, PlayTuneFile, play for --ticks or
// --seconds, or until the order list has looped --loops times and the music has faded out,
// whichever comes first; end; the exit procedures run) and reports what happened.
RunOutcome RunOffline(const Options& options, const RunTaps& taps);

}  // namespace tuneplay
