// A channel as the player last wrote it to the chip, for views of the music: whether its key is
// on, the note that sounds (the semitone whose F-number is nearest the one written) and its
// carrier's volume. Read from the player's register shadows, so the chip itself is never asked.
#pragma once

#include <cstdint>

#include "player/player.h"

namespace playback {

struct ChannelState {
  bool key_on = false;
  uint8_t note = 0;    // 1 (C#) to 12 (C), as the tune's entries number them; 0 before any
  uint8_t octave = 0;  // the block, 0 to 7, last written
  uint16_t fnum = 0;   // the F-number, 0 to 1023, last written
  uint8_t volume = 0;  // the carrier's volume, 0 to 63 (MasterVolume and the fade included)
};

// Channel 0 to 8.
ChannelState ReadChannel(const player::Player& player, int channel);

}  // namespace playback
