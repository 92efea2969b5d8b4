// The terminal front end: the emulated monitor drawn in the user's terminal.
//
// The mode 0x13 picture is drawn with coloured block characters (24-bit colour where COLORTERM or
// TERM offers it, else the 256-colour palette; TERM=dumb cannot draw it), scaled to the
// terminal's size with the monitor's 4:3 shape (or square pixels), centred; a size change lays it
// out again. It is drawn at a steady 35 frames a second (every second emulated refresh), and only
// the cells that changed are written. Keys come from the terminal in raw mode; a terminal that
// hangs up switches the PC off (exit code 1).
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "host/live_front_end.h"
#include "host/terminal/terminal_input.h"
#include "host/terminal/terminal_picture.h"
#include "host/terminal/terminal_session.h"

namespace host {

class TerminalFrontEnd final : public LiveFrontEnd {
 public:
  // Null when standard input and output are not both a terminal that can draw the picture.
  static std::unique_ptr<TerminalFrontEnd> Open(bool square_pixels);
  // Why Open gave null, for a one-line message ("no terminal to draw in" when there is none),
  // with why there is no window either when one was tried first.
  static std::string WhyNot(bool window_tried);
  ~TerminalFrontEnd() override;  // gives the terminal back

  void TakeInput(platform::Machine& machine, const ProgramThread& program) override;
  void Wake() override;
  // Program thread, with a non-blocking way to the terminal: draws when a picture is due.
  void OnProgramIdle(platform::EmuTime time_left) override;

 private:
  using Clock = std::chrono::steady_clock;

  TerminalFrontEnd() = default;
  // At the drawing pace: the newest frame (and a new layout) as terminal bytes, in pending_.
  // False when it is not yet time or nothing changed.
  bool RenderIfDue(Clock::time_point now);
  // Writes of pending_ what the terminal takes without waiting. False when the terminal is gone.
  bool SendPending();

  std::unique_ptr<TerminalSession> session_;
  std::unique_ptr<TerminalInput> input_;
  bool square_pixels_ = false;
  TerminalColours colours_ = TerminalColours::kTrueColour;

  // Drawing: on the program's thread while it waits where output_fd_ is open (the terminal's
  // thread then only takes keys), else on the terminal's thread, which writes blocking.
  int output_fd_ = -1;
  TerminalPicture picture_;
  Frame shown_;  // the frame drawn last, to find what changed since
  Frame spare_;  // handed to and from frames_ by swaps
  TerminalSize laid_out_for_{0, 0, 0};
  Clock::time_point next_draw_{};
  std::string pending_;            // bytes the terminal has not taken yet
  size_t sent_ = 0;                // of pending_
  std::atomic<bool> gone_{false};  // the program's thread found the terminal gone
};

}  // namespace host
