#include "host/terminal_front_end.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "host/picture_layout.h"
#include "host/terminal_keys.h"
#include "host/terminal_picture.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

// Every second refresh of the emulated monitor's 70.086 Hz.
constexpr auto kDrawPeriod = std::chrono::nanoseconds(28'536'346);
// A lone ESC with nothing behind it for this long is the Escape key, not a sequence's start.
constexpr auto kEscapeWait = std::chrono::milliseconds(30);
// The exit code of a run whose terminal went away.
constexpr int kTerminalGoneExitCode = 1;

int MillisecondsUntil(Clock::time_point when) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now());
  return static_cast<int>(std::clamp<int64_t>(left.count() + 1, 0, 1000));
}

}  // namespace

std::unique_ptr<TerminalFrontEnd> TerminalFrontEnd::Open(bool square_pixels) {
  std::unique_ptr<TerminalFrontEnd> front_end(new TerminalFrontEnd());
  front_end->wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (front_end->wake_fd_ < 0) return nullptr;
  front_end->session_ = TerminalSession::Open();
  if (front_end->session_ == nullptr) return nullptr;
  front_end->square_pixels_ = square_pixels;
  return front_end;
}

TerminalFrontEnd::~TerminalFrontEnd() {
  session_.reset();
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

void TerminalFrontEnd::Wake() {
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t ignored = ::write(wake_fd_, &one, sizeof one);
}

void TerminalFrontEnd::Run(platform::Machine& machine, const FrameStore& frames,
                           const ProgramThread& program) {
  TerminalKeyDecoder decoder;
  TerminalPicture picture;
  Frame frame;
  TerminalSize laid_out_for{0, 0, 0};
  Clock::time_point next_draw = Clock::now();
  Clock::time_point last_input = Clock::now();

  auto post = [&machine](const std::vector<TerminalKey>& keys) {
    for (const TerminalKey& key : keys) {
      if (key.kind == TerminalKey::Kind::kCtrlBreak) {
        machine.PostCtrlBreak();
      } else {
        machine.PostKey(key.key_word);
      }
    }
  };

  while (!program.Finished()) {
    Clock::time_point deadline = next_draw;
    if (decoder.Pending()) deadline = std::min(deadline, last_input + kEscapeWait);
    pollfd watched[2] = {{session_->InputFd(), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    const int ready = ::poll(watched, 2, MillisecondsUntil(deadline));
    if (ready < 0 && errno != EINTR) break;

    if (watched[1].revents & POLLIN) {
      uint64_t count = 0;
      [[maybe_unused]] ssize_t ignored = ::read(wake_fd_, &count, sizeof count);
    }
    if (watched[0].revents & POLLIN) {
      char bytes[256];
      const ssize_t got = ::read(session_->InputFd(), bytes, sizeof bytes);
      if (got > 0) {
        post(decoder.Feed(std::string_view(bytes, static_cast<size_t>(got))));
        last_input = Clock::now();
      }
    } else if (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      machine.RequestPowerOff(kTerminalGoneExitCode);
      break;
    }
    if (decoder.Pending() && Clock::now() - last_input >= kEscapeWait) post(decoder.Flush());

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
    if (frames.TakeIfNewer(frame) || new_layout) {
      const std::string out = picture.Render(frame);
      if (!out.empty() && !session_->Write(out)) {
        machine.RequestPowerOff(kTerminalGoneExitCode);
        break;
      }
    }
  }
}

}  // namespace host
