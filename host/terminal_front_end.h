// The terminal front end: the emulated monitor drawn in the user's terminal.
//
// The mode 0x13 picture is drawn with 24-bit colour half-block characters, scaled to the
// terminal's size with the monitor's 4:3 shape (or square pixels), centred; a size change lays it
// out again. It is drawn at a steady 35 frames a second (every second emulated refresh), and only
// the cells that changed are written. Keys come from the terminal in raw mode; a terminal that
// hangs up switches the PC off (exit code 1).
#pragma once

#include <memory>

#include "host/live_front_end.h"
#include "host/terminal_input.h"
#include "host/terminal_session.h"

namespace host {

class TerminalFrontEnd final : public LiveFrontEnd {
 public:
  // Null when standard input and output are not both a terminal.
  static std::unique_ptr<TerminalFrontEnd> Open(bool square_pixels);
  ~TerminalFrontEnd() override;  // gives the terminal back

  void TakeInput(platform::Machine& machine, const ProgramThread& program) override;
  void Wake() override;

 private:
  TerminalFrontEnd() = default;

  std::unique_ptr<TerminalSession> session_;
  std::unique_ptr<TerminalInput> input_;
  bool square_pixels_ = false;
};

}  // namespace host
