// tuneplay's keys, on the terminal and on the page alike, and what each does to a session that
// plays. Both take them as the PC's BIOS key words (low byte the character, high byte the scan
// code): the terminal's bytes and the page's key events are turned into those first.
//
//   q, Esc      quit                 Space        pause (the notes sounding go on sounding)
//   n, p        next, previous file  + (=), - (_) MasterVolume up, down by 4 (0 to 64)
//   Right, Left 10 s on, back        Up, Down     next order entry as played, the one before
//
// Seeks are ignored while paused or fading.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "playback/session.h"

namespace playback {

enum class PlayerKey : uint8_t {
  kNone,
  kQuit,
  kPause,
  kNextFile,
  kPreviousFile,
  kLouder,
  kQuieter,
  kForward,
  kBack,
  kNextEntry,
  kPreviousEntry,
};

// The key a BIOS key word is; kNone for any other.
PlayerKey PlayerKeyOf(uint16_t key_word);

// The keys' help, a field each ("q or Esc: quit"), to wrap on a narrow screen.
const std::vector<std::string>& KeyHelpFields();

inline constexpr uint8_t kVolumeStep = 4;  // of MasterVolume, 0 to 64

// What a key means for the run around the session.
enum class KeyEffect : uint8_t { kPlays, kQuit, kNextFile, kPreviousFile };

// Does what `key` asks of `session`; `volume` is the listener's MasterVolume, kept from tune to
// tune.
KeyEffect ApplyKey(Session& session, PlayerKey key, uint8_t& volume);

}  // namespace playback
