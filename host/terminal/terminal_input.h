// The keys typed at the user's terminal during a run, and a way for any thread to wake the loop
// that waits for them. Used by every front end that lives in a terminal (the intro's picture,
// tuneplay's status screen), so the poll loop, the Escape-key pause and the hang-up rule exist
// once.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "host/terminal/terminal_keys.h"
#include "host/terminal/terminal_session.h"

namespace host {

class TerminalInput {
 public:
  using Clock = std::chrono::steady_clock;

  // A lone ESC with nothing behind it for this long is the Escape key, not a sequence's start.
  static constexpr auto kEscapeWait = std::chrono::milliseconds(30);

  // Null when the wake-up cannot be made (no eventfd).
  static std::unique_ptr<TerminalInput> Open(const TerminalSession& session);
  ~TerminalInput();
  TerminalInput(const TerminalInput&) = delete;
  TerminalInput& operator=(const TerminalInput&) = delete;

  // Any thread: ends a Wait early.
  void Wake();

  // Waits until keys come, Wake is called or `deadline` passes (earlier while an ESC waits to be
  // told apart from a sequence), and appends the keys typed to `keys`. False when the terminal
  // has gone (end of input, hang-up, an error): the run should end.
  bool Wait(Clock::time_point deadline, std::vector<TerminalKey>& keys);

 private:
  TerminalInput(const TerminalSession& session, int wake_fd)
      : session_(session), wake_fd_(wake_fd) {}

  const TerminalSession& session_;
  int wake_fd_ = -1;
  TerminalKeyDecoder decoder_;
  Clock::time_point last_input_ = Clock::now();
};

}  // namespace host
