/*
 * Waits in one poll for typed bytes and for wake-ups from other threads, which come through an
 * eventfd. Wait hands the bytes to the key decoder and passes on the keys it completes; while the
 * decoder holds unfinished bytes, the time of the last input decides when they are flushed. The
 * session is held by reference and must outlive this object.
 */
#include "host/terminal/terminal_input.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace host {
namespace {

// poll's timeout for `deadline`, rounded up so that a wait never ends just before it.
int MillisecondsUntil(TerminalInput::Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TerminalInput::Clock::now());
  // At most a second, so a Wait with a far deadline can return true early and without keys:
  // callers loop.
  return static_cast<int>(std::clamp<int64_t>(left.count() + 1, 0, 1000));
}

void Append(std::vector<TerminalKey>& keys, const std::vector<TerminalKey>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
}

}  // namespace

std::unique_ptr<TerminalInput> TerminalInput::Open(const TerminalSession& session) {
  const int wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd < 0) return nullptr;
  return std::unique_ptr<TerminalInput>(new TerminalInput(session, wake_fd));
}

TerminalInput::~TerminalInput() {
  ::close(wake_fd_);
}

void TerminalInput::Wake() {
  const uint64_t one = 1;
  // The counter adds up: a Wake before the Wait still ends it, and several count as one.
  [[maybe_unused]] ssize_t ignored = ::write(wake_fd_, &one, sizeof one);
}

bool TerminalInput::Wait(Clock::time_point deadline, std::vector<TerminalKey>& keys) {
  if (decoder_.Pending()) deadline = std::min(deadline, last_input_ + kEscapeWait);
  pollfd watched[2] = {{session_.InputFd(), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  const int ready = ::poll(watched, 2, MillisecondsUntil(deadline));
  if (ready < 0 && errno != EINTR) return false;

  if (ready > 0 && (watched[1].revents & POLLIN)) {
    uint64_t count = 0;
    // Reading sets the counter back to 0; otherwise the next poll would return at once.
    [[maybe_unused]] ssize_t ignored = ::read(wake_fd_, &count, sizeof count);
  }
  if (ready > 0 && (watched[0].revents & POLLIN)) {
    char bytes[256];
    const ssize_t got = ::read(session_.InputFd(), bytes, sizeof bytes);
    if (got > 0) {
      Append(keys, decoder_.Feed(std::string_view(bytes, static_cast<size_t>(got))));
      last_input_ = Clock::now();
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      return false;  // end of input: the terminal has hung up
    }
  } else if (ready > 0 && (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
    // Looked at only without POLLIN, so that bytes typed before a hang-up are read first.
    return false;
  }
  if (decoder_.Pending() && Clock::now() - last_input_ >= kEscapeWait) {
    Append(keys, decoder_.Flush());
  }
  return true;
}

}  // namespace host
