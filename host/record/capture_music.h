// The capture's music, audio.wav and opl.vgm, written as the run goes, so that memory stays the
// same however long the run: the chip renders up to each retrace into the WAV, and the writes go
// into the VGM as they are made (VgmRecorder). Their headers hold the run's length, known only
// at its end: formats::LateHeaderOutput puts them in front then (over room left at the start of
// a file; before the rest, spilled meanwhile to an unlinked file in the folder, on a FIFO or a
// device, which is opened only then, in the files' order, as before).
//
// audio.wav: 16-bit mono at the chip's native rate (49,716 Hz in the header), from power-on to
// the end, RIFF or past its 32-bit sizes RF64. opl.vgm: VGM 1.51, with the tag when given. The
// same bytes as OplRecorder's WriteWav and WriteVgm at the end of the same run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "formats/late_header_output.h"
#include "formats/vgm.h"
#include "host/record/running_chip.h"
#include "host/record/vgm_recorder.h"
#include "platform/emu_time.h"

namespace host {

class CaptureMusic {
 public:
  CaptureMusic();

  // Starts audio.wav and opl.vgm in `folder`. False, with "PATH: REASON".
  bool Open(const std::filesystem::path& folder, std::string& error);
  // Every write that reaches the chip, in the order made.
  void Record(uint8_t reg, uint8_t value, platform::EmuTime time);
  // The sound up to `time`, which the run has reached: every write before it has been made.
  void RenderUpTo(platform::EmuTime time);
  // The run has ended at `end`: the rest of the sound, and the files put in place, audio.wav
  // first. False, with a reason, when one could not be written.
  bool Finish(platform::EmuTime end, const std::optional<formats::Gd3Tag>& tag, std::string& error);

 private:
  RunningChip chip_;
  uint64_t samples_ = 0;  // in audio.wav so far
  formats::LateHeaderOutput wav_;
  formats::LateHeaderOutput vgm_;
  VgmRecorder vgm_writes_;
};

}  // namespace host
