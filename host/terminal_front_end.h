// The terminal front end: the emulated monitor drawn in the user's terminal.
//
// The mode 0x13 picture is drawn with coloured block characters (24-bit colour where COLORTERM or
// TERM offers it, else the 256-colour palette; TERM=dumb cannot draw it), scaled to the
// terminal's size with the monitor's 4:3 shape (or square pixels), centred; a size change lays it
// out again. It is drawn at a steady 35 frames a second (every second emulated refresh), and only
// the cells that changed are written. Keys come from the terminal in raw mode; a terminal that
// hangs up switches the PC off (exit code 1).
#pragma once

#include <memory>
#include <string>

#include "host/live_front_end.h"
#include "host/terminal_input.h"
#include "host/terminal_picture.h"
#include "host/terminal_session.h"

namespace host {

class TerminalFrontEnd final : public LiveFrontEnd {
 public:
  // Null when standard input and output are not both a terminal that can draw the picture.
  static std::unique_ptr<TerminalFrontEnd> Open(bool square_pixels);
  // Why Open gave null, for a one-line message ("no terminal to draw in" when there is none).
  static std::string WhyNot();
  ~TerminalFrontEnd() override;  // gives the terminal back

  void TakeInput(platform::Machine& machine, const ProgramThread& program) override;
  void Wake() override;

 protected:
  // The picture is drawn at its own steady pace; a frame needs no wake.
  void FramePublished() override {}

 private:
  TerminalFrontEnd() = default;

  std::unique_ptr<TerminalSession> session_;
  std::unique_ptr<TerminalInput> input_;
  bool square_pixels_ = false;
  TerminalColours colours_ = TerminalColours::kTrueColour;
};

}  // namespace host
