// Step 4 of the intro's start-up: start the music that travels behind the program image.
//
// Installs the player and starts the tune at EmbeddedTuneOffset of the running executable;
// whatever the outcome (no chip, no tune, too little memory), the start-up goes on unchanged and
// silent, so the step returns nothing.
//
// The player belongs to this step, and so to the Intro: its exit hook runs after the program's
// main has returned, so whoever runs the intro keeps the Intro until Machine::Run has returned.
#pragma once

#include "platform/pc.h"
#include "player/player.h"

namespace intro {

class MusicStartUp {
 public:
  explicit MusicStartUp(platform::Pc& pc) : pc_(pc), music_(pc) {}

  // Runs right after the palette upload and before the screen buffers are taken from the heap.
  void Start();

 private:
  platform::Pc& pc_;
  player::Player music_;
};

}  // namespace intro
