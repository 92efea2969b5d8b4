/*
 * Feeds a video file from the machine's callbacks: chip writes go to the running chip, and a
 * counted refresh adds the sound up to its retrace, then its picture. The script and the progress
 * go by refresh_, the file by the machine's own refresh number. A failed write powers the machine
 * off and leaves its reason in error_, which Finish then returns instead of completing the file.
 */
#include "host/record/video_front_end.h"

#include "platform/vga_timing.h"

namespace host {

VideoFrontEnd::VideoFrontEnd(formats::VideoWriter& writer, CaptureScript script,
                             std::function<void(uint64_t)> progress)
    : writer_(writer), script_(script), progress_(std::move(progress)) {}

void VideoFrontEnd::PressKeysBeforeTheStart(platform::Machine& machine) {
  script_.PressKeys(machine, 0);
}

void VideoFrontEnd::OnRefresh(platform::Machine& machine, uint64_t refresh) {
  if (script_.CountRefresh(machine, refresh_) == 0) return;
  // The sound up to this retrace is complete: every write before it has been made.
  const platform::EmuTime now = platform::VgaTiming::RetraceStart(refresh);
  if (!writer_.AddSound(chip_.RenderUpTo(now), error_) ||
      !writer_.AddPicture(refresh, machine.FrameBuffer(), machine.DacSnapshot(), error_)) {
    machine.PowerOff(kOutputFailedExitCode);
  }
  if (progress_) progress_(refresh_);
  script_.PressKeys(machine, refresh_);
}

void VideoFrontEnd::OnOplWrite(uint8_t reg, uint8_t value, platform::EmuTime time) {
  chip_.Record(reg, value, time);
}

bool VideoFrontEnd::Finish(const platform::Machine& machine, std::string& error) {
  if (!error_.empty()) {
    error = error_;
    return false;
  }
  // The sound between the last counted retrace and the machine's stop is still to be rendered.
  const platform::EmuTime end = machine.Now();
  return writer_.AddSound(chip_.RenderUpTo(end), error) && writer_.Finish(end, error);
}

}  // namespace host
