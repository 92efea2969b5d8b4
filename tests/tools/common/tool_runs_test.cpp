// The real tools as a user runs them, for what the wrapper and the safe writer give all of them:
// a file the user may not write is refused, a signal leaves no temporary, out of memory is one
// line, a run's outputs are written together, and a standard output that takes nothing fails.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "formats/vgm.h"
#include "tests/support/scratch_dir_test.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kTuneplay = KYRN_TUNEPLAY_PATH;
const std::string kOplrender = KYRN_OPLRENDER_PATH;
const std::string kTunec = KYRN_TUNEC_PATH;
const std::string kTune = KYRN_TUNE_PATH;

class ToolRunsTest : public test_support::ScratchDirTest {
 protected:
  // The names in the folder but the command's caught output.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with(".")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

// As a user other than root, in a folder anyone may write, an existing file that the user may not
// write is refused as the shell's '>' refuses it, and stays as it was.
TEST_F(ToolRunsTest, AFileTheUserMayNotWriteIsRefused) {
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  const fs::path vgm =
      Write("short.vgm", formats::BuildVgm(std::vector<formats::VgmWrite>{{0, 0x20, 0x01}}, 4'410));
  ::chmod(vgm.c_str(), 0644);
  const fs::path ro = dir_ / "ro.wav";
  // Root may write any file: the commands run as nobody.
  const std::string as_user =
      ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  if (!as_user.empty() && std::system("command -v setpriv >/dev/null") != 0)
    GTEST_SKIP() << "no setpriv";
  struct Case {
    std::string program;
    std::string args;
  };
  const Case cases[] = {
      {"tuneplay", kTuneplay + " --ticks 5 --wav " + ro.string() + " " + kTune},
      // A VGM whose header is put in at the end, and one whose header comes first.
      {"tuneplay", kTuneplay + " --ticks 5 --vgm " + ro.string() + " " + kTune},
      {"tuneplay", kTuneplay + " --ticks 5 --wav " + (dir_ / "x.wav").string() + " --vgm " +
                       ro.string() + " " + kTune},
      {"oplrender", kOplrender + " " + vgm.string() + " " + ro.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::ofstream(ro) << "old";
    ASSERT_EQ(::chmod(ro.c_str(), 0444), 0);
    const test_support::ToolRun run = RunCommand(as_user + c.args);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, c.program + ": " + ro.string() + ": Permission denied\n");
    EXPECT_EQ(Read(ro), "old");
    EXPECT_EQ(Names(), (std::vector<std::string>{"ro.wav", "short.vgm"}));
    fs::remove(ro);
  }
}

// A long offline run ended by a signal leaves no temporary file, and ends by that signal: the
// write log, a VGM whose header is put in at the end, and a .vgz whose header comes from a first
// run (stopped during it).
TEST_F(ToolRunsTest, ASignalEndsAnOfflineRunWithoutLeavingItsTemporary) {
  for (const auto& [option, name] :
       {std::pair{"--log-writes", "log.txt"}, {"--vgm", "long.vgm"}, {"--vgm", "long.vgz"}}) {
    SCOPED_TRACE(name);
    const fs::path output = dir_ / name;
    const pid_t child = ::fork();
    if (child == 0) {
      ::execl(kTuneplay.c_str(), kTuneplay.c_str(), "--seconds", "86400", option, output.c_str(),
              kTune.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    bool started = false;
    for (int i = 0; i < 500 && !started; ++i) {
      std::this_thread::sleep_for(10ms);
      for (const std::string& file : Names()) {
        started |= file.starts_with(std::string(name) + ".partial-");
      }
    }
    ::kill(child, SIGINT);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(started) << "no temporary appeared";
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_TRUE(Names().empty());
  }
}

// Out of memory is one line and exit 1, and the output's temporary is gone. tuneplay's outputs
// all stream now, so no length runs it out of memory; what does is the thread that runs the
// tune's program, once its output is open: glibc gives a thread the stack that ulimit -s allows,
// 1 GB here, which a 500 MB address space cannot hold. Each output kind, as it is written: a VGM
// with its header put in at the end, a .vgz and a WAV with theirs from a first run.
TEST_F(ToolRunsTest, OutOfMemoryIsOneLineAndLeavesNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves its shadow memory beyond any ulimit -v";
#endif
  for (const std::string output : {"--vgm long.vgm", "--vgm long.vgz", "--wav long.wav"}) {
    const test_support::ToolRun run =
        RunCommand("cd " + dir_.string() + " && ulimit -s 1000000 && ulimit -v 500000 && " +
                   kTuneplay + " --seconds 86400 " + output + " " + kTune);
    EXPECT_EQ(run.code, 1) << output;
    EXPECT_EQ(run.err, "tuneplay: out of memory\n") << output;
    EXPECT_TRUE(Names().empty()) << output;
  }
}

// When one output of a run cannot be written (the WAV, past the file size limit), none is: the
// write log that was whole keeps its old contents.
TEST_F(ToolRunsTest, TheOutputsOfOneRunAreWrittenTogetherOrNotAtAll) {
  const fs::path log = dir_ / "run.log";
  const fs::path wav = dir_ / "run.wav";
  std::ofstream(log) << "old log";
  // 64 KiB in dash's 512-byte blocks: the log of 50 ticks fits, their 100 KiB of sound does not.
  const test_support::ToolRun run =
      RunCommand("trap '' XFSZ; ulimit -f 128; " + kTuneplay + " --ticks 50 --log-writes " +
                 log.string() + " --wav " + wav.string() + " " + kTune);
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "tuneplay: " + wav.string() + ": File too large\n");
  EXPECT_TRUE(Read(log) == "old log") << "the write log was replaced";
  EXPECT_EQ(Names(), std::vector<std::string>{"run.log"});

  const test_support::ToolRun whole =
      RunCommand(kTuneplay + " --ticks 50 --log-writes " + log.string() + " --wav " + wav.string() +
                 " " + kTune);
  EXPECT_EQ(whole.code, 0) << whole.err;
  EXPECT_NE(Read(log), "old log");
  EXPECT_EQ(Names(), (std::vector<std::string>{"run.log", "run.wav"}));
}

// What a tool prints on standard output, into a closed one or a full device: a failure with the
// system's reason, not a silent success.
TEST_F(ToolRunsTest, PrintingToAClosedOrFullStandardOutputFails) {
  const fs::path full = dir_ / "full";
  const bool have_full = ::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
  const fs::path score = dir_ / "score.txt";
  const std::vector<std::pair<std::string, std::string>> runs = {
      {"tuneplay", kTuneplay + " --help"},
      {"tuneplay", kTuneplay + " --version"},
      {"tuneplay", kTuneplay + " --info " + kTune},
      {"oplrender", kOplrender + " --help"},
      {"tunec", kTunec + " --help"},
  };
  for (const auto& [program, command] : runs) {
    SCOPED_TRACE(command);
    // RunCommand's own redirection of standard output comes after and would replace these.
    const fs::path err = dir_ / ".err";
    const int closed = std::system((command + " >&- 2>" + err.string()).c_str());
    EXPECT_TRUE(WIFEXITED(closed) && WEXITSTATUS(closed) == 1);
    EXPECT_EQ(Read(err), program + ": standard output: Bad file descriptor\n");
    if (have_full) {
      const int filled =
          std::system((command + " >" + full.string() + " 2>" + err.string()).c_str());
      EXPECT_TRUE(WIFEXITED(filled) && WEXITSTATUS(filled) == 1);
      EXPECT_EQ(Read(err), program + ": standard output: No space left on device\n");
    }
  }
}

}  // namespace
