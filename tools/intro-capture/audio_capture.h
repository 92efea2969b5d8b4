// What intro-capture records of the sound: OUTDIR/audio.wav and OUTDIR/opl.vgm from the chip's
// register writes. Attached to the machine before the run, finished after it.
//
// The silent intro has no recorder yet: Finish writes nothing.
#pragma once

#include <string>

#include "platform/machine.h"
#include "tools/intro-capture/capture_output.h"

namespace intro_capture {

class AudioCapture {
 public:
  explicit AudioCapture(platform::Machine& machine);

  // Writes the recordings into the folder once the run has ended. False, with a reason, when a
  // file cannot be written.
  bool Finish(OutputDir& out, std::string& error);

 private:
  [[maybe_unused]] platform::Machine& machine_;
};

}  // namespace intro_capture
