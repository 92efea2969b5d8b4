// Step 4 of the intro's start-up: start the music that travels behind the program image.
//
// Installs the player and starts the tune at EmbeddedTuneOffset of the running executable;
// whatever the outcome (no chip, no tune, too little memory), the start-up goes on unchanged and
// silent, so the step returns nothing.
#pragma once

#include "platform/pc.h"

namespace intro {

class MusicStartUp {
 public:
  explicit MusicStartUp(platform::Pc& pc) : pc_(pc) {}

  // Runs right after the palette upload and before the screen buffers are taken from the heap.
  void Start();

 private:
  platform::Pc& pc_;
};

}  // namespace intro
