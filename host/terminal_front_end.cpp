/*
 * Connects the emulated machine to the user's terminal for one run. Open refuses a dumb terminal,
 * takes the terminal over and then attaches key input to it; a null at any step means no front
 * end. TakeInput is the loop that follows: it waits for keys until the next draw is due, posts
 * them to the machine, and draws the newest frame at a fixed pace. It ends when the program
 * finishes, or asks for power off when waiting or writing fails.
 */
#include "host/terminal_front_end.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string_view>

#include "host/picture_layout.h"
#include "host/program_thread.h"
#include "host/terminal_picture.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

// Every second refresh of the emulated monitor's 70.086 Hz.
constexpr auto kDrawPeriod = std::chrono::nanoseconds(28'536'346);
// The exit code of a run whose terminal went away.
constexpr int kTerminalGoneExitCode = 1;

std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable reads as an empty view, so callers can compare without a null check.
  return value != nullptr ? value : "";
}

// A terminal that cannot move its cursor or colour a cell.
bool DumbTerminal() {
  const std::string_view term = Environment("TERM");
  return term == "dumb";
}

// 24-bit colour where the terminal says it has it (COLORTERM, or a "-direct" terminfo entry).
TerminalColours ColoursOffered() {
  const std::string_view colour_term = Environment("COLORTERM");
  const std::string_view term = Environment("TERM");
  if (colour_term == "truecolor" || colour_term == "24bit" || term.ends_with("-direct")) {
    return TerminalColours::kTrueColour;
  }
  return TerminalColours::k256;
}

}  // namespace

std::string TerminalFrontEnd::WhyNot() {
  if (::isatty(0) && ::isatty(1) && DumbTerminal()) {
    return "the terminal (TERM=" + std::string(Environment("TERM")) +
           ") cannot draw the picture, and there is no display to open a window on";
  }
  return "no display to open a window on and no terminal to draw in";
}

std::unique_ptr<TerminalFrontEnd> TerminalFrontEnd::Open(bool square_pixels) {
  // Tested before the session opens, because opening one already writes escape sequences to the
  // terminal.
  if (DumbTerminal()) return nullptr;
  std::unique_ptr<TerminalFrontEnd> front_end(new TerminalFrontEnd());
  front_end->colours_ = ColoursOffered();
  front_end->session_ = TerminalSession::Open();
  if (front_end->session_ == nullptr) return nullptr;
  front_end->input_ = TerminalInput::Open(*front_end->session_);
  // Returning here destroys the half-built front end, whose destructor closes the session and so
  // restores the terminal.
  if (front_end->input_ == nullptr) return nullptr;
  front_end->square_pixels_ = square_pixels;
  return front_end;
}

TerminalFrontEnd::~TerminalFrontEnd() {
  // The input was opened on the session, so it goes first, while the session still holds the
  // terminal.
  input_.reset();
  session_.reset();
}

void TerminalFrontEnd::Wake() {
  input_->Wake();
}

void TerminalFrontEnd::TakeInput(platform::Machine& machine, const ProgramThread& program) {
  TerminalPicture picture(colours_);
  Frame frame;
  // Size() never reports zero columns or rows, so the first draw always counts as a new layout and
  // the picture is laid out before it is rendered.
  TerminalSize laid_out_for{0, 0, 0};
  Clock::time_point next_draw = Clock::now();
  std::vector<TerminalKey> keys;

  while (!program.Finished()) {
    keys.clear();
    if (!input_->Wait(next_draw, keys)) {
      machine.RequestPowerOff(kTerminalGoneExitCode);
      break;
    }
    for (const TerminalKey& key : keys) {
      if (key.kind == TerminalKey::Kind::kCtrlBreak) {
        machine.PostCtrlBreak();
      } else {
        machine.PostKey(key.key_word);
      }
    }

    const Clock::time_point now = Clock::now();
    // Keys can end the wait early; they are already posted, and the loop waits again for the rest
    // of the period.
    if (now < next_draw) continue;
    next_draw += kDrawPeriod;
    if (next_draw < now) next_draw = now + kDrawPeriod;  // fell behind: keep the pace, skip

    const TerminalSize size = session_->Size();
    const bool new_layout = size.columns != laid_out_for.columns ||
                            size.rows != laid_out_for.rows ||
                            size.cell_aspect != laid_out_for.cell_aspect;
    if (new_layout) {
      laid_out_for = size;
      picture.SetLayout(FitCells(size.columns, size.rows, size.cell_aspect,
                                 square_pixels_ ? kSquarePixelAspect : kMonitorAspect));
    }
    // The newer frame is taken first even when the layout changed. With no newer frame, a new
    // layout redraws the one still held in `frame`.
    if (frames_.TakeIfNewer(frame) || new_layout) {
      const std::string out = picture.Render(frame);
      if (!out.empty() && !session_->Write(out)) {
        machine.RequestPowerOff(kTerminalGoneExitCode);
        break;
      }
    }
  }
}

}  // namespace host
