#include "host/terminal_front_end.h"

#include <chrono>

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

}  // namespace

std::unique_ptr<TerminalFrontEnd> TerminalFrontEnd::Open(bool square_pixels) {
  std::unique_ptr<TerminalFrontEnd> front_end(new TerminalFrontEnd());
  front_end->session_ = TerminalSession::Open();
  if (front_end->session_ == nullptr) return nullptr;
  front_end->input_ = TerminalInput::Open(*front_end->session_);
  if (front_end->input_ == nullptr) return nullptr;
  front_end->square_pixels_ = square_pixels;
  return front_end;
}

TerminalFrontEnd::~TerminalFrontEnd() {
  input_.reset();
  session_.reset();
}

void TerminalFrontEnd::Wake() {
  input_->Wake();
}

void TerminalFrontEnd::TakeInput(platform::Machine& machine, const ProgramThread& program) {
  TerminalPicture picture;
  Frame frame;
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
