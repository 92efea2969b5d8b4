#include "tools/common/tool_main.h"

#include <fcntl.h>
#include <pthread.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string_view>
#include <system_error>

#include "formats/safe_output.h"

namespace tools_common {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the handlers reach: static storage, set once before any thread starts.
const char* g_program = "";
bool g_terminal_saved = false;
struct termios g_terminal_at_start {};
std::terminate_handler g_previous_terminate = nullptr;

void WriteRaw(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<size_t>(written));
  }
}

void OnEndingSignal(int signal_number) {
  formats::RemoveTemporaries();
  // The default action, taken as soon as the signal is unblocked on leaving the mask of this
  // handler: the process ends by the signal itself, and the shell reports 128 + N.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
  ::_exit(kSignalExitBase + signal_number);  // not reached
}

void InstallSignalHandlers() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  // A file past ulimit -f: the write fails with EFBIG and the writer reports it and removes its
  // temporary, where SIGXFSZ's default would end the process and leave the temporary behind.
  ::sigaction(SIGXFSZ, &ignore, nullptr);

  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kEndingSignals) sigaddset(&action.sa_mask, signal_number);
  // No SA_RESTART: a blocking call (an open of a FIFO with no reader) is interrupted, and the
  // handler ends the process from within it.
  action.sa_flags = 0;
  for (int signal_number : kEndingSignals) {
    struct sigaction old {};
    ::sigaction(signal_number, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // as the user started us: nohup, a background job
    ::sigaction(signal_number, &action, nullptr);
  }
}

// The terminal's mode as the tool found it, for the one path that cannot unwind to the owner
// of a raw-mode session (another thread out of memory).
void SaveTerminal() {
  g_terminal_saved = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &g_terminal_at_start) == 0;
}

void GiveTerminalBack() {
  struct termios now {};
  if (!g_terminal_saved || ::tcgetattr(STDIN_FILENO, &now) != 0) return;
  if (now.c_lflag == g_terminal_at_start.c_lflag && now.c_iflag == g_terminal_at_start.c_iflag &&
      now.c_oflag == g_terminal_at_start.c_oflag) {
    return;  // no session had changed it
  }
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_terminal_at_start);
  // Colours reset, cursor shown, the alternate screen left: what a terminal session undoes.
  if (::isatty(STDOUT_FILENO)) WriteRaw(STDOUT_FILENO, "\x1b[0m\x1b[?25h\x1b[?1049l");
}

// Whether `exception` is a failure to allocate: std::bad_alloc, or a thread that could not be
// started for want of memory for its stack (pthread_create's EAGAIN, which std::thread throws
// as std::system_error; ulimit -v ends there before any allocation fails).
bool IsOutOfMemory(const std::exception_ptr& exception) {
  if (!exception) return false;
  try {
    std::rethrow_exception(exception);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (const std::system_error& error) {
    return error.code() == std::errc::resource_unavailable_try_again ||
           error.code() == std::errc::not_enough_memory;
  } catch (...) {
  }
  return false;
}

void ReportOutOfMemory() {
  WriteRaw(STDERR_FILENO, g_program);
  WriteRaw(STDERR_FILENO, ": out of memory\n");
}

[[noreturn]] void OnTerminate() {
  const bool out_of_memory = IsOutOfMemory(std::current_exception());
  formats::RemoveTemporaries();
  if (!out_of_memory) {
    if (g_previous_terminate != nullptr) g_previous_terminate();
    std::abort();
  }
  GiveTerminalBack();
  ReportOutOfMemory();
  ::_exit(kFailureExitCode);
}

// Why a write to standard output failed earlier, when stdio kept the failure but not its errno
// (a stream flushed by the caller; std::cout's << std::flush).
int ReasonOfEarlierFailure() {
  if (::fcntl(STDOUT_FILENO, F_GETFD) == -1) return EBADF;
  struct stat info {};
  if (::fstat(STDOUT_FILENO, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))) {
    return EPIPE;
  }
  return EIO;
}

// coreutils' close_stdout, but with the stream flushed rather than closed (static destructors may
// still print): a failed write, now or before, is reported; a closed standard output that nothing
// was written to is fine.
int CheckStandardStreams(int exit_code) {
  const bool failed_before = std::ferror(stdout) != 0;
  errno = 0;
  const bool flush_failed = std::fflush(stdout) != 0;
  int reason = errno;
  if (failed_before || flush_failed) {
    if (!flush_failed || reason == 0) reason = ReasonOfEarlierFailure();
    std::fprintf(stderr, "%s: standard output: %s\n", g_program, std::strerror(reason));
    ::__fpurge(stdout);  // dropped, so that exit does not try them again
    std::clearerr(stdout);
    if (exit_code == 0) exit_code = kFailureExitCode;
  }
  if ((std::fflush(stderr) != 0 || std::ferror(stderr) != 0) && exit_code == 0) {
    exit_code = kFailureExitCode;
  }
  return exit_code;
}

}  // namespace

int RunTool(const char* program, int argc, char** argv, int (*tool)(int argc, char** argv)) {
  g_program = program;
  SaveTerminal();
  InstallSignalHandlers();
  g_previous_terminate = std::set_terminate(OnTerminate);
  int exit_code = kFailureExitCode;
  try {
    exit_code = tool(argc, argv);
  } catch (...) {
    // Unwound to here: the destructors have given back the terminal and dropped the outputs.
    if (!IsOutOfMemory(std::current_exception())) throw;  // a fault of ours: std::terminate
    formats::RemoveTemporaries();
    ReportOutOfMemory();
    exit_code = kFailureExitCode;
  }
  return CheckStandardStreams(exit_code);
}

}  // namespace tools_common
