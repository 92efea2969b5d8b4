// Silences standard error for the lifetime of the object.
//
// Display and audio libraries (Xlib, ALSA, PulseAudio, Mesa) write their own diagnostics to file
// descriptor 2 while a window or device is being opened, whatever their caller wants. The intro
// prints nothing but its farewell line, so the front ends open those libraries under this guard.
// Only the host's own thread may be running meanwhile: the program has not started yet.
#pragma once

namespace host {

class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace host
