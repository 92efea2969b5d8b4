// What intro-capture records of the sound: every register write that reaches the OPL2 chip, timed
// by the emulated clock, written at the end as OUTDIR/audio.wav (16-bit mono at the chip's native
// rate, clock / 72) and OUTDIR/opl.vgm (VGM 1.51). Without a chip both hold silence.
#pragma once

#include <string>

#include "platform/machine.h"
#include "host/opl_recorder.h"
#include "host/capture_output.h"

namespace host {

class AudioCapture {
 public:
  // Starts listening to the machine's chip writes.
  explicit AudioCapture(platform::Machine& machine);

  // Writes the recordings of the run up to now into the folder. False, with a reason, when a
  // file cannot be written.
  bool Finish(OutputDir& out, std::string& error);

 private:
  platform::Machine& machine_;
  host::OplRecorder recorder_;
};

}  // namespace host
