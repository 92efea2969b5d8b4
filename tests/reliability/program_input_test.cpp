// Bad input to the programs, run as the user runs them: tuneplay and intro-capture with files
// that are missing, folders, unreadable, empty or huge, byte ranges out of range and output
// paths that cannot be written. Each must end with a clear message on standard error (one line,
// naming the program; a usage line may follow a bad argument) and a non-zero exit code, never
// by a signal, and leave no output file, finished or partial, behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/reliability/reliability_tunes.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  bool exited = false;  // false: killed by a signal or by the time limit
  int exit_code = -1;
  std::string standard_error;
};

// Runs `program` with `arguments`, standard output discarded, standard error kept.
// With `as_nobody`, a program started by root drops to the unprivileged user 65534 first, for
// whom file permissions count; exit code 127 then means that it could not be started so.
Outcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const fs::path& error_file, bool as_nobody = false) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int out = ::open("/dev/null", O_WRONLY);
    const int err = ::open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    if (as_nobody && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(127);
    }
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  Outcome outcome;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return outcome;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  outcome.exited = WIFEXITED(status);
  outcome.exit_code = outcome.exited ? WEXITSTATUS(status) : -1;
  std::ifstream in(error_file);
  std::stringstream text;
  text << in.rdbuf();
  outcome.standard_error = text.str();
  return outcome;
}

// Every file below `dir`, folders left out.
std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code code;
  for (const auto& entry : fs::recursive_directory_iterator(dir, code)) {
    if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), dir).string());
  }
  return names;
}

class ProgramInputTest : public ::testing::Test {
 protected:
  ProgramInputTest() {
    dir_ = fs::temp_directory_path() /
           ("kyrn-reliability-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "in");
    fs::create_directories(dir_ / "out");
    Write("in/tune.rad", BusyTune());
    Write("in/empty.rad", {});
    fs::create_directories(dir_ / "in/folder.rad");
    std::ofstream(dir_ / "in/plain-file") << "not a folder";
  }
  ~ProgramInputTest() override {
    std::error_code ignored;
    fs::permissions(dir_ / "in/unreadable.rad", fs::perms::owner_all, ignored);
    fs::remove_all(dir_, ignored);
  }

  void Write(const std::string& name, const Bytes& bytes) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  std::string In(const std::string& name) const { return (dir_ / "in" / name).string(); }
  std::string Out(const std::string& name) const { return (dir_ / "out" / name).string(); }
  Outcome Run(const std::string& program, const std::vector<std::string>& arguments,
              bool as_nobody = false) {
    return RunProgram(program, arguments, dir_ / "stderr.txt", as_nobody);
  }

  // The failure every case must give: an exit, not a signal; a code that is not 0; a first line
  // on standard error that names the program, and at most a usage line (or the line
  // "Try 'PROGRAM --help'.") after it.
  static void ExpectCleanFailure(const Outcome& outcome, const std::string& program,
                                 const std::string& what) {
    ASSERT_TRUE(outcome.exited) << what << ": killed (crash or hang)\n" << outcome.standard_error;
    EXPECT_NE(outcome.exit_code, 0) << what;
    const std::string& text = outcome.standard_error;
    EXPECT_EQ(text.rfind(program + ": ", 0), 0u) << what << ": " << text;
    const size_t first_end = text.find('\n');
    ASSERT_NE(first_end, std::string::npos) << what << ": no line on standard error";
    EXPECT_GT(first_end, program.size() + 2) << what << ": an empty message";
    const std::string rest = text.substr(first_end + 1);
    EXPECT_TRUE(rest.empty() || rest == "Try '" + program + " --help'.\n" ||
                (rest.rfind("usage: ", 0) == 0 && rest.find('\n') == rest.size() - 1))
        << what << ": more than one message line:\n"
        << text;
  }

  fs::path dir_;
};

TEST_F(ProgramInputTest, TuneplayRefusesBadFilesAndRangesWithOneLine) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    int expected_exit_code;
  };
  const std::string tune = In("tune.rad");
  const std::vector<Case> cases = {
      {"missing file", {"--ticks", "5", In("missing.rad")}, 1},
      {"missing folder on the path", {"--ticks", "5", In("nowhere/tune.rad")}, 1},
      {"a file used as a folder", {"--ticks", "5", In("plain-file/tune.rad")}, 1},
      {"a folder", {"--ticks", "5", In("folder.rad")}, 1},
      {"an empty file", {"--ticks", "5", In("empty.rad")}, 1},
      {"an empty file, --info", {"--info", In("empty.rad")}, 1},
      {"not a tune", {"--ticks", "5", In("plain-file")}, 1},
      {"offset at the end", {"--ticks", "5", "--offset", "1000000", tune}, 1},
      {"offset at the end, --info", {"--info", "--offset", "1000000", tune}, 1},
      {"size past the end", {"--ticks", "5", "--size", "65528", tune}, 1},
      {"size above the largest block", {"--ticks", "5", "--size", "65529", tune}, 1},
      {"largest offset and size", {"--offset", "2147483647", "--size", "2147483647", tune}, 1},
      {"negative offset", {"--offset", "-1", tune}, 2},
      {"negative size", {"--size", "-1", tune}, 2},
      {"offset beyond 32 bits", {"--offset", "4294967296", tune}, 2},
      {"offset not a number", {"--offset", "0x10", tune}, 2},
      {"ticks not a number", {"--ticks", "many", tune}, 2},
      {"seconds not finite", {"--seconds", "nan", tune}, 2},
      {"seconds negative", {"--seconds", "-1", tune}, 2},
      {"no file", {"--ticks", "5"}, 2},
      {"two files offline", {"--offline", tune, tune}, 2},
      {"an option without its value", {tune, "--offset"}, 2},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Run(TUNEPLAY_PATH, c.arguments);
    ExpectCleanFailure(outcome, "tuneplay", c.what);
    EXPECT_EQ(outcome.exit_code, c.expected_exit_code) << c.what << ": " << outcome.standard_error;
  }
  EXPECT_TRUE(FilesIn(dir_ / "out").empty());
}

// A named pipe with no writer: opening it for reading would wait for ever.
TEST_F(ProgramInputTest, TuneplayRefusesANamedPipeWithoutWaitingForAWriter) {
  const fs::path fifo = dir_ / "in/pipe.rad";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--ticks", "5", fifo.string()},
        std::vector<std::string>{"--info", fifo.string()}}) {
    const Outcome outcome = Run(TUNEPLAY_PATH, arguments);
    ExpectCleanFailure(outcome, "tuneplay", "a named pipe, " + arguments.front());
    EXPECT_EQ(outcome.exit_code, 1) << outcome.standard_error;
  }
}

// Root reads every file whatever its permissions, so as root the program runs as nobody.
TEST_F(ProgramInputTest, TuneplayUnreadableFileIsRefused) {
  Write("in/unreadable.rad", BusyTune());
  fs::permissions(dir_ / "in/unreadable.rad", fs::perms::none);
  const Outcome outcome = Run(TUNEPLAY_PATH, {"--ticks", "5", In("unreadable.rad")}, true);
  if (outcome.exit_code == 127) GTEST_SKIP() << "tuneplay cannot be started as user 65534 here";
  ExpectCleanFailure(outcome, "tuneplay", "unreadable file");
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_NE(outcome.standard_error.find(": Permission denied (result 5)"), std::string::npos)
      << outcome.standard_error;
}

// A file larger than a 32-bit size: the size reported is the largest one, and the ranges
// inside it read like any other. Sparse, so the test takes no disk space.
TEST_F(ProgramInputTest, TuneplayHugeFileIsReadWithinItsFirstTwoGigabytes) {
  const fs::path huge = dir_ / "in/huge.rad";
  Write("in/huge.rad", BusyTune());
  std::error_code code;
  fs::resize_file(huge, uint64_t{3} << 30, code);
  if (code) GTEST_SKIP() << "no sparse 3 GiB file here: " << code.message();

  const Outcome plays = Run(TUNEPLAY_PATH, {"--offline", "--ticks", "20", huge.string()});
  ASSERT_TRUE(plays.exited);
  EXPECT_EQ(plays.exit_code, 0) << plays.standard_error;

  const Outcome zeros =
      Run(TUNEPLAY_PATH, {"--ticks", "5", "--offset", "2147000000", huge.string()});
  ExpectCleanFailure(zeros, "tuneplay", "zeros deep in a huge file");
  EXPECT_NE(zeros.standard_error.find("not a RAD tune"), std::string::npos) << zeros.standard_error;

  const Outcome past =
      Run(TUNEPLAY_PATH, {"--ticks", "5", "--offset", "2147483647", huge.string()});
  ExpectCleanFailure(past, "tuneplay", "offset at the largest size");
}

TEST_F(ProgramInputTest, TuneplayUnwritableOutputsLeaveNoFile) {
  const std::string tune = In("tune.rad");
  struct Case {
    const char* what;
    std::string option;
    std::string path;
  };
  std::vector<Case> cases;
  for (const char* option : {"--log-writes", "--wav", "--vgm"}) {
    cases.push_back({"in a missing folder", option, Out("missing/out.file")});
    cases.push_back({"below a plain file", option, In("plain-file/out.file")});
    cases.push_back({"a folder", option, (dir_ / "out").string()});
    cases.push_back({"where no file can be made", option, "/proc/kyrn-reliability.out"});
  }
  for (const Case& c : cases) {
    const std::string what = c.option + " " + c.what;
    const Outcome outcome = Run(TUNEPLAY_PATH, {"--ticks", "5", c.option, c.path, tune});
    ExpectCleanFailure(outcome, "tuneplay", what);
    EXPECT_FALSE(fs::is_regular_file(c.path)) << what;
  }
  EXPECT_TRUE(FilesIn(dir_ / "out").empty());
  EXPECT_EQ(FilesIn(dir_ / "in").size(), 3u);  // tune.rad, empty.rad, plain-file: nothing new
}

TEST_F(ProgramInputTest, IntroCaptureUnusableOutputFoldersAreRefusedWithNothingWritten) {
  // Earlier outputs that cannot be removed: folders with the names of the capture's files.
  fs::create_directories(dir_ / "out/stale/text.txt/inside");
  std::ofstream(dir_ / "out/stale/text.txt/inside/keep") << "x";
  struct Case {
    const char* what;
    std::string out_dir;
  };
  const std::vector<Case> cases = {
      {"OUTDIR is a plain file", In("plain-file")},
      {"OUTDIR where no folder can be made", "/proc/kyrn-reliability-capture"},
      {"an earlier output that cannot be removed", Out("stale")},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Run(INTRO_CAPTURE_PATH, {"--refreshes", "3", c.out_dir});
    ExpectCleanFailure(outcome, "kyrn-intro-capture", c.what);
    EXPECT_NE(outcome.exit_code, 124) << c.what;
  }
  EXPECT_EQ(FilesIn(dir_ / "out"), std::vector<std::string>{"stale/text.txt/inside/keep"});
}

TEST_F(ProgramInputTest, IntroCaptureWithNoHeapEndsThroughTheFatalPathWithNoPartialFile) {
  const Outcome outcome =
      Run(INTRO_CAPTURE_PATH, {"--heap", "0", "--refreshes", "200", Out("run")});
  ASSERT_TRUE(outcome.exited) << outcome.standard_error;
  EXPECT_EQ(outcome.exit_code, 203);
  EXPECT_NE(outcome.standard_error.find("203"), std::string::npos) << outcome.standard_error;
  for (const std::string& name : FilesIn(dir_ / "out")) {
    EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace reliability
