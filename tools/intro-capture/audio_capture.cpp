/*
 * Holds the machine by reference, so it must outlive the capture; Finish always succeeds.
 */
#include "tools/intro-capture/audio_capture.h"

namespace intro_capture {

AudioCapture::AudioCapture(platform::Machine& machine) : machine_(machine) {}

bool AudioCapture::Finish(OutputDir&, std::string&) {
  return true;
}

}  // namespace intro_capture
