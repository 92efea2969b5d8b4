// tuneplay's keys, on the terminal and on the page alike: a BIOS key word to the live playback's
// command. Both take their keys as the PC's BIOS key words (low byte the character, high byte
// the scan code): the terminal's bytes and the page's key events are turned into those first.
//
//   q, Esc      quit                 Space        pause (the notes sounding go on sounding)
//   n, p        next, previous tune  + (=), - (_) MasterVolume up, down by 4 (0 to 64)
//   Right, Left 10 s on, back        Up, Down     next order entry as played, the one before
//
// and the views' own keys, which stay with the screen that shows them (the live playback never
// sees them):
//
//   v           the next view        1 to 9       mute / unmute that channel of the heard mix
//                                    0            unmute them all
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "playback/live_playback.h"

namespace playback {

// None: a key that does nothing.
std::optional<LiveCommand> CommandForKey(uint16_t key_word);

// The keys' help, a field each ("q or Esc: quit"), to wrap on a narrow screen.
const std::vector<std::string>& KeyHelpFields();

struct ViewKey {
  enum class Kind : uint8_t { kNextView, kToggleMute, kUnmuteAll };
  Kind kind = Kind::kNextView;
  int channel = 0;  // kToggleMute: 0 to 8
};

// None: not one of the views' keys.
std::optional<ViewKey> ViewKeyFor(uint16_t key_word);

// The views' keys' help, as KeyHelpFields.
const std::vector<std::string>& ViewKeyHelpFields();

}  // namespace playback
