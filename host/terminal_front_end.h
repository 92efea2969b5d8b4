// The terminal front end: the emulated monitor drawn in the user's terminal.
//
// The mode 0x13 picture is drawn with 24-bit colour half-block characters, scaled to the
// terminal's size with the monitor's 4:3 shape (or square pixels), centred; a size change lays it
// out again. It is drawn at a steady 35 frames a second (every second emulated refresh), and only
// the cells that changed are written. Keys come from the terminal in raw mode.
#pragma once

#include <memory>

#include "host/frame_store.h"
#include "host/program_thread.h"
#include "host/terminal_session.h"
#include "platform/machine.h"

namespace host {

class TerminalFrontEnd {
 public:
  // Null when standard input and output are not both a terminal.
  static std::unique_ptr<TerminalFrontEnd> Open(bool square_pixels);
  ~TerminalFrontEnd();  // gives the terminal back
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

  // Any thread: the program has ended (or a frame is there). Wakes Run.
  void Wake();

  // Draws frames and forwards keys until the program has ended.
  void Run(platform::Machine& machine, const FrameStore& frames, const ProgramThread& program);

 private:
  TerminalFrontEnd() = default;

  std::unique_ptr<TerminalSession> session_;
  bool square_pixels_ = false;
  int wake_fd_ = -1;
};

}  // namespace host
