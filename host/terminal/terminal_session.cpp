#include "host/terminal/terminal_session.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace host {
namespace {

// Alternate screen on, cursor hidden, colours reset, screen cleared.
constexpr std::string_view kEnter = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
// Colours reset, the alternate screen cleared, cursor shown, alternate screen off: the user's
// screen comes back as it was. (tmux, resized while the alternate screen shows, would otherwise
// leave some of its rows on the user's screen.)
constexpr std::string_view kLeave = "\x1b[0m\x1b[2J\x1b[?25h\x1b[?1049l";

constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Signal handlers can only reach static storage. One session at a time owns the terminal; these
// hold what its handlers need.
struct termios g_saved_termios;
volatile sig_atomic_t g_session_active = 0;
struct sigaction g_previous[NSIG];

void WriteAllRaw(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    size -= static_cast<size_t>(written);
  }
}

void RestoreTerminalNow() {
  WriteAllRaw(1, kLeave.data(), kLeave.size());
  ::tcsetattr(0, TCSAFLUSH, &g_saved_termios);
}

void OnCrashSignal(int signal_number) {
  if (g_session_active) RestoreTerminalNow();
  g_session_active = 0;
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void Install(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  ::sigaction(signal_number, &action, &g_previous[signal_number]);
}

}  // namespace

std::unique_ptr<TerminalSession> TerminalSession::Open() {
  if (g_session_active || !::isatty(0) || !::isatty(1)) return nullptr;
  std::unique_ptr<TerminalSession> session(new TerminalSession());
  if (::tcgetattr(0, &session->saved_) != 0) return nullptr;

  struct termios raw = session->saved_;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON | INLCR | IGNCR);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  g_saved_termios = session->saved_;
  g_session_active = 1;
  for (int signal_number : kCrashSignals) Install(signal_number, OnCrashSignal);
  if (::tcsetattr(0, TCSAFLUSH, &raw) != 0) return nullptr;  // the destructor undoes the rest
  session->Write(kEnter);
  return session;
}

TerminalSession::~TerminalSession() {
  RestoreTerminalNow();
  g_session_active = 0;
  for (int signal_number : kCrashSignals) {
    ::sigaction(signal_number, &g_previous[signal_number], nullptr);
  }
}

TerminalSize TerminalSession::Size() const {
  TerminalSize size;
  struct winsize window {};
  if (::ioctl(1, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
    size.columns = window.ws_col;
    size.rows = window.ws_row;
    if (window.ws_xpixel > 0 && window.ws_ypixel > 0) {
      size.cell_aspect = (static_cast<double>(window.ws_ypixel) / window.ws_row) /
                         (static_cast<double>(window.ws_xpixel) / window.ws_col);
    }
  }
  return size;
}

int TerminalSession::OpenNonBlockingOutput() const {
  const char* name = ::ttyname(1);
  if (name == nullptr) return -1;
  return ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

bool TerminalSession::Write(std::string_view bytes) const {
  const char* data = bytes.data();
  size_t size = bytes.size();
  while (size > 0) {
    ssize_t written = ::write(1, data, size);
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace host
