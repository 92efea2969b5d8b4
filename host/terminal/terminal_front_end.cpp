#include "host/terminal/terminal_front_end.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string_view>

#include "host/picture_layout.h"
#include "host/program_thread.h"
#include "host/terminal/terminal_picture.h"

namespace host {
namespace {

// Every second refresh of the emulated monitor's 70.086 Hz.
constexpr auto kDrawPeriod = 2 * kRefreshPeriod;
// The exit code of a run whose terminal went away.
constexpr int kTerminalGoneExitCode = 1;
// How long the terminal's thread sleeps when only keys and the program's end wake it.
constexpr auto kInputOnlyWait = std::chrono::milliseconds(250);

std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// A terminal that cannot move its cursor or colour a cell.
bool DumbTerminal() {
  const std::string_view term = Environment("TERM");
  return term == "dumb";
}

// The picture needs a palette: 24-bit colour where the terminal has it, else the 256 colours.
TerminalColours PictureColours() {
  return ColoursOffered() == TerminalColours::kTrueColour ? TerminalColours::kTrueColour
                                                          : TerminalColours::k256;
}

}  // namespace

std::string TerminalFrontEnd::WhyNot(bool window_tried) {
  // A display that is named was tried and failed: a wrong or stale DISPLAY is then what the user
  // has to mend, not a missing one.
  std::string named;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    if (Environment(name).empty()) continue;
    if (!named.empty()) named += ", ";
    named += std::string(name) + "=" + std::string(Environment(name));
  }
  const std::string no_window = named.empty()
                                    ? "no display to open a window on"
                                    : "no window could be opened on the display (" + named + ")";
  if (::isatty(0) && ::isatty(1) && DumbTerminal()) {
    const std::string dumb =
        "the terminal (TERM=" + std::string(Environment("TERM")) + ") cannot draw the picture";
    if (!window_tried) return dumb;
    return dumb + ", and " + (named.empty() ? "there is " : "") + no_window;
  }
  if (!window_tried) return "no terminal to draw in";
  return no_window + " and no terminal to draw in";
}

std::unique_ptr<TerminalFrontEnd> TerminalFrontEnd::Open(bool square_pixels) {
  if (DumbTerminal()) return nullptr;
  std::unique_ptr<TerminalFrontEnd> front_end(new TerminalFrontEnd());
  front_end->colours_ = PictureColours();
  front_end->session_ = TerminalSession::Open();
  if (front_end->session_ == nullptr) return nullptr;
  front_end->input_ = TerminalInput::Open(*front_end->session_);
  if (front_end->input_ == nullptr) return nullptr;
  front_end->square_pixels_ = square_pixels;
  front_end->picture_ = TerminalPicture(front_end->colours_);
  front_end->output_fd_ = front_end->session_->OpenNonBlockingOutput();
  front_end->next_draw_ = Clock::now();
  return front_end;
}

TerminalFrontEnd::~TerminalFrontEnd() {
  if (output_fd_ >= 0) ::close(output_fd_);
  input_.reset();
  session_.reset();
}

void TerminalFrontEnd::Wake() {
  input_->Wake();
}

void TerminalFrontEnd::OnProgramIdle(platform::EmuTime /*time_left*/) {
  if (output_fd_ < 0 || gone_.load()) return;
  // A terminal that has not taken the last picture yet gets no new one: the next picture then
  // shows every change since the one it has.
  bool alive = SendPending();
  if (alive && pending_.empty() && RenderIfDue(Clock::now())) alive = SendPending();
  if (!alive) {
    gone_.store(true);
    input_->Wake();
  }
}

void TerminalFrontEnd::TakeInput(platform::Machine& machine, const ProgramThread& program) {
  const bool draws_here = output_fd_ < 0;
  std::vector<TerminalKey> keys;
  while (!program.Finished()) {
    keys.clear();
    const Clock::time_point deadline = draws_here ? next_draw_ : Clock::now() + kInputOnlyWait;
    if (!input_->Wait(deadline, keys) || gone_.load()) {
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
    if (draws_here && RenderIfDue(Clock::now())) {
      const bool written = session_->Write(pending_);
      pending_.clear();
      if (!written) {
        machine.RequestPowerOff(kTerminalGoneExitCode);
        break;
      }
    }
  }
  // Once the program's thread draws no more, what the terminal has not taken yet goes now.
  if (program.Finished()) {
    if (sent_ < pending_.size()) session_->Write(std::string_view(pending_).substr(sent_));
    pending_.clear();
    sent_ = 0;
  }
}

bool TerminalFrontEnd::RenderIfDue(Clock::time_point now) {
  if (now < next_draw_) return false;
  next_draw_ += kDrawPeriod;
  if (next_draw_ < now) next_draw_ = now + kDrawPeriod;  // fell behind: keep the pace, skip

  const TerminalSize size = session_->Size();
  const bool new_layout = size.columns != laid_out_for_.columns ||
                          size.rows != laid_out_for_.rows ||
                          size.cell_aspect != laid_out_for_.cell_aspect;
  if (new_layout) {
    laid_out_for_ = size;
    picture_.SetLayout(FitCells(size.columns, size.rows, size.cell_aspect,
                                square_pixels_ ? kSquarePixelAspect : kMonitorAspect));
  }
  ChangedTiles changed;
  if (frames_.TakeIfNewer(spare_)) {
    changed = ChangedTiles::Between(shown_, spare_);
    std::swap(shown_, spare_);
  } else if (!new_layout) {
    return false;
  }
  pending_ = picture_.Render(shown_, changed);
  sent_ = 0;
  return !pending_.empty();
}

bool TerminalFrontEnd::SendPending() {
  while (sent_ < pending_.size()) {
    const ssize_t written = ::write(output_fd_, pending_.data() + sent_, pending_.size() - sent_);
    if (written > 0) {
      sent_ += static_cast<size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return true;  // the terminal is busy: the rest at a later wait
    } else {
      return false;
    }
  }
  pending_.clear();
  sent_ = 0;
  return true;
}

}  // namespace host
