// The user's terminal, taken over for the length of a run and given back as it was found.
//
// While a session lives, standard input is in raw mode (no echo, no line editing, no signals from
// Ctrl-C or Ctrl-Z: those bytes come in as keys), the alternate screen is shown and the cursor is
// hidden. The destructor undoes all of it. Signals from outside (SIGINT, SIGTERM, ...) are the
// SignalWatcher's: they end the run through the normal path, and so through the destructor. A
// crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) restores the terminal from the handler itself
// before the default action ends the process.
#pragma once

#include <termios.h>

#include <csignal>
#include <memory>
#include <optional>
#include <string_view>

namespace host {

struct TerminalSize {
  int columns = 80;
  int rows = 24;
  double cell_aspect = 2.0;  // cell height / cell width, from the pixel size when the terminal
                             // reports it
};

class TerminalSession {
 public:
  // Null when standard input or output is not a terminal, or raw mode cannot be set.
  static std::unique_ptr<TerminalSession> Open();
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  TerminalSize Size() const;

  // Writes all of `bytes` to the terminal (retrying short writes). False when the terminal is
  // gone.
  bool Write(std::string_view bytes) const;

  int InputFd() const { return 0; }

  // The terminal opened once more for writing, non-blocking: a file of its own, so that the
  // flag is not also set on the standard output that the shell shares. -1 where it cannot be
  // opened. The caller closes it.
  int OpenNonBlockingOutput() const;

 private:
  TerminalSession() = default;
  struct termios saved_ {};
};

}  // namespace host
