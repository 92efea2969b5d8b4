// Step 4 of the intro's start-up: start the music that travels behind the program image.
//
// For now the intro is silent and the step does nothing. It is the one place where the player
// will be installed and the embedded tune started; whatever the outcome, the start-up goes on
// unchanged, so the step returns nothing.
#pragma once

#include "platform/pc.h"

namespace intro {

class MusicStartUp {
 public:
  explicit MusicStartUp(platform::Pc& pc) : pc_(pc) {}

  // Runs right after the palette upload and before the screen buffers are taken from the heap.
  void Start();

 private:
  [[maybe_unused]] platform::Pc& pc_;
};

}  // namespace intro
