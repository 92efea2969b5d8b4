// tuneplay's keys in real time: a BIOS key word (host::TerminalKey) to the live playback's
// command. q or Esc quits, Space pauses, n and p go to the next and previous FILE, + and - move
// the volume, Right and Left seek 10 s, Up and Down go to the next and previous order entry.
#pragma once

#include <cstdint>
#include <optional>

#include "playback/live_playback.h"

namespace tuneplay {

// None: a key that does nothing.
std::optional<playback::LiveCommand> CommandForKey(uint16_t key_word);

}  // namespace tuneplay
