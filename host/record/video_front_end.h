// intro-record's front end: the capture's run (the same script of keys and the same refresh
// limit, host/record/capture_front_end.h) written as one video file with its sound instead of a
// folder.
//
// Every retrace that begins in mode 0x13 is one picture, placed at the retrace's own time; the
// music is the chip rendered from power-on, sample for sample as in the capture's audio.wav,
// handed to the file up to each retrace as the run goes. Nothing is kept in memory but the
// encoders' own queues.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/video_writer.h"
#include "host/front_end.h"
#include "host/record/capture_front_end.h"
#include "host/record/running_chip.h"

namespace host {

class VideoFrontEnd final : public FrontEnd {
 public:
  static constexpr int kStoppedExitCode = CaptureFrontEnd::kStoppedExitCode;
  static constexpr int kOutputFailedExitCode = CaptureFrontEnd::kOutputFailedExitCode;

  // `writer` must be open and outlive the front end. `progress` is told each refresh.
  VideoFrontEnd(formats::VideoWriter& writer, CaptureScript script,
                std::function<void(uint64_t refresh)> progress = {});

  void PressKeysBeforeTheStart(platform::Machine& machine);
  void OnRefresh(platform::Machine& machine, uint64_t refresh) override;
  void OnOplWrite(uint8_t reg, uint8_t value, platform::EmuTime time) override;

  // After the run: the sound up to its end, and the file put in place. False, with the reason
  // (also for a failure met during the run).
  bool Finish(const platform::Machine& machine, std::string& error);

 private:
  formats::VideoWriter& writer_;
  CaptureScript script_;
  std::function<void(uint64_t)> progress_;
  RunningChip chip_;
  uint64_t refresh_ = 0;  // refreshes seen in mode 0x13
  std::string error_;     // the first failure
};

}  // namespace host
