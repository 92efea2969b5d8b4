// The heard mix's channels as the views and the mute keys see them: whether each channel's own
// output is measured for the meters, and which channels are left out of the mix that is heard.
// Muting acts on the sound alone: the player's writes, the write log and the VGM stay whole.
#pragma once

#include <cstdint>

namespace tuneplay {

class ChannelMix {
 public:
  virtual ~ChannelMix() = default;
  // Channel k is left out of the heard mix from now on while bit k of `mask` is set (any thread).
  virtual void SetMuted(uint16_t mask) = 0;
  // Whether the channels' own outputs are measured from now on (while the meters are shown); off,
  // the render does none of that work (any thread).
  virtual void MeasureChannels(bool on) = 0;
};

}  // namespace tuneplay
