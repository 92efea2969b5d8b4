// The wrapper around every tool's main, through a probe tool of its own: how a run ends on a
// signal, out of memory, and with a standard output that takes nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_dir_test.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ToolMainTest : public test_support::ScratchDirTest {
 protected:
  // Starts the probe with `args`, standard error into the folder; `ignored` is a signal that it
  // inherits as ignored (0: none), as nohup passes SIGHUP; `file_size_limit` is its ulimit -f.
  pid_t Start(const std::vector<std::string>& args, int ignored = 0,
              rlim_t file_size_limit = RLIM_INFINITY) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (ignored != 0) ::signal(ignored, SIG_IGN);
      const rlimit file_size{file_size_limit, file_size_limit};
      ::setrlimit(RLIMIT_FSIZE, &file_size);
      const int err = ::open((dir_ / ".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(err, STDERR_FILENO);
      std::vector<char*> argv = {const_cast<char*>(KYRN_TOOL_MAIN_PROBE)};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      _exit(127);
    }
    return child;
  }
  // Waits until `ready` holds (at most 10 s).
  static bool WaitFor(const std::function<bool()>& ready) {
    for (int i = 0; i < 1000; ++i) {
      if (ready()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  // Whether the process sleeps in a system call (a pause, an open that waits).
  static bool Sleeping(pid_t pid) {
    const std::string stat = Read("/proc/" + std::to_string(pid) + "/stat");
    const size_t end = stat.rfind(')');
    return end != std::string::npos && stat.size() > end + 2 && stat[end + 2] == 'S';
  }
  static int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (name != ".stderr") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  bool HasTemporary() const {
    for (const std::string& name : Names()) {
      if (name.find(".partial-") != std::string::npos) return true;
    }
    return false;
  }
};

// SIGINT, SIGTERM and SIGHUP remove the temporary file and end the process by the same signal,
// which the shell shows as 128 + N; the file it would have replaced stays as it was.
TEST_F(ToolMainTest, AnEndingSignalRemovesTheTemporaryAndEndsByThatSignal) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    std::ofstream(dir_ / "log.txt") << "old log";
    const pid_t probe = Start({"hold", (dir_ / "log.txt").string()});
    ASSERT_TRUE(WaitFor([&] { return HasTemporary() && Sleeping(probe); }));
    ::kill(probe, signal_number);
    const int status = Wait(probe);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(Names(), std::vector<std::string>{"log.txt"});
    EXPECT_EQ(Read(dir_ / "log.txt"), "old log");
  }
}

// Threads that make and commit files all the time, the signal taken by whichever of them does not
// hold it back at that moment: no temporary survives, however the signal falls.
TEST_F(ToolMainTest, NoTemporarySurvivesASignalAmongWritingThreads) {
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    const pid_t probe = Start({"churn", dir_.string()});
    ASSERT_TRUE(WaitFor([&] { return Names().size() >= 4; }));
    ::kill(probe, SIGTERM);
    const int status = Wait(probe);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    for (const std::string& name : Names()) {
      ASSERT_EQ(name.find(".partial-"), std::string::npos) << "left behind: " << name;
      fs::remove(dir_ / name);
    }
  }
}

// A signal that the user's shell had the tool ignore (nohup's SIGHUP) stays ignored.
TEST_F(ToolMainTest, ASignalIgnoredAtTheStartStaysIgnored) {
  const pid_t probe = Start({"hold", (dir_ / "out.bin").string()}, SIGHUP);
  ASSERT_TRUE(WaitFor([&] { return HasTemporary() && Sleeping(probe); }));
  ::kill(probe, SIGHUP);
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(HasTemporary()) << "SIGHUP ended the run";
  ::kill(probe, SIGTERM);
  const int status = Wait(probe);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_TRUE(Names().empty());
}

// An output that is a FIFO with no reader waits in open(); a signal still ends the run.
TEST_F(ToolMainTest, ASignalEndsARunWaitingToOpenAFifo) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const pid_t probe = Start({"hold", fifo.string()});
  ASSERT_TRUE(WaitFor([&] { return Sleeping(probe); }));
  std::this_thread::sleep_for(50ms);  // into the open
  ::kill(probe, SIGTERM);
  const int status = Wait(probe);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// A file that grows past ulimit -f is a failed write ("File too large"), reported with the
// path and exit 1, its temporary removed; not SIGXFSZ, which would end the run and leave it.
TEST_F(ToolMainTest, AFileSizeLimitIsAFailedWriteThatLeavesNothing) {
  const fs::path out = dir_ / "big.bin";
  const int status = Wait(Start({"fill", out.string()}, 0, 64 << 10));
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(Read(dir_ / ".stderr"), "probe: " + out.string() + ": File too large\n");
  EXPECT_TRUE(Names().empty());
}

// Out of memory, on the main thread or another, is one line and exit 1, and the temporary goes;
// so is a thread whose stack cannot be had (std::system_error with EAGAIN, as under ulimit -v).
TEST_F(ToolMainTest, OutOfMemoryIsOneLineAndLeavesNothing) {
  for (const char* where : {"oom-main", "oom-thread", "no-stack-main", "no-stack-thread"}) {
    SCOPED_TRACE(where);
    const int status = Wait(Start({where, (dir_ / "long.wav").string()}));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(Read(dir_ / ".stderr"), "probe: out of memory\n");
    EXPECT_TRUE(Names().empty());
  }
}

// Out of memory on another thread cannot unwind to the owner of a raw-mode terminal: the handler
// puts the terminal back in the mode it had at the start, and leaves the alternate screen.
TEST_F(ToolMainTest, OutOfMemoryOnAnotherThreadGivesTheTerminalBack) {
  int controller = -1, terminal = -1;
  ASSERT_EQ(::openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
  struct termios before {};
  ASSERT_EQ(::tcgetattr(terminal, &before), 0);
  ASSERT_TRUE(before.c_lflag & ICANON);
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    ::ioctl(terminal, TIOCSCTTY, 0);
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(terminal, fd);
    ::execl(KYRN_TOOL_MAIN_PROBE, KYRN_TOOL_MAIN_PROBE, "raw-oom-thread",
            static_cast<char*>(nullptr));
    _exit(127);
  }
  const int status = Wait(child);
  struct termios after {};
  ASSERT_EQ(::tcgetattr(terminal, &after), 0);
  std::string shown;
  ::fcntl(controller, F_SETFL, O_NONBLOCK);
  char buffer[256];
  for (ssize_t n; (n = ::read(controller, buffer, sizeof buffer)) > 0;) shown.append(buffer, n);
  ::close(controller);
  ::close(terminal);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_NE(shown.find("\x1b[?1049l"), std::string::npos);
  EXPECT_NE(shown.find("probe: out of memory"), std::string::npos) << shown;
}

// Standard output that takes nothing (closed, a full device, a pipe with no reader) is a failure
// with the system's reason, however it was written; a closed one that nothing was written to is
// none, as with coreutils.
TEST_F(ToolMainTest, AStandardOutputThatTakesNothingIsAFailure) {
  const fs::path full = dir_ / "full";
  const bool have_full = ::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
  struct Case {
    std::string run;  // the probe's arguments and redirection
    int exit_code;
    std::string error;
  };
  std::vector<Case> cases = {
      {"printf text >&-", 1, "probe: standard output: Bad file descriptor\n"},
      {"cout text >&-", 1, "probe: standard output: Bad file descriptor\n"},
      {"nothing >&-", 0, ""},
      {"printf text | true", 1, "probe: standard output: Broken pipe\n"},
      {"cout text | true", 1, "probe: standard output: Broken pipe\n"},
      {"printf '' >&-", 0, ""},
  };
  if (have_full) {
    cases.push_back(
        {"printf text >" + full.string(), 1, "probe: standard output: No space left on device\n"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run);
    const fs::path err = dir_ / ".stderr";
    // The reader of the pipe is gone before the probe writes: `true` ends at once, and the
    // probe waits for it first.
    const std::string command = c.run.find('|') != std::string::npos
                                    ? "{ sleep 0.2; " + std::string(KYRN_TOOL_MAIN_PROBE) + " " +
                                          c.run.substr(0, c.run.find('|')) + "2>" + err.string() +
                                          "; echo $? >" + (dir_ / ".code").string() + "; } | true"
                                    : std::string(KYRN_TOOL_MAIN_PROBE) + " " + c.run + " 2>" +
                                          err.string() + "; echo $? >" + (dir_ / ".code").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(std::stoi(Read(dir_ / ".code")), c.exit_code);
    EXPECT_EQ(Read(err), c.error);
  }
}

}  // namespace
