// tunec the program: a fault leaves the output as it was (the score is read and compiled before
// the output is opened), what it quotes from outside reaches the terminal with its control
// characters escaped, and "--" ends the options.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/scratch_dir_test.h"

namespace {

constexpr char kScore[] =
    "speed 2\n"
    "instrument 1 plain\n"
    "  carrier mult 1 level 0 attack 15\n"
    "  modulator mult 1 level 63\n"
    "  feedback 0 fm\n"
    "voice 0 bass instrument 1\n"
    "order 0\n"
    "pattern 0 p\n"
    "  bass a1:64\n";

class TunecProgram : public test_support::ScratchDirTest {
 protected:
  std::string WriteText(const std::string& name, const std::string& text) {
    return Write(name, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }
  // tunec with `arguments` (shell words), run in the scratch folder.
  test_support::ToolRun Tunec(const std::string& arguments) {
    return RunCommand("cd '" + dir_.string() + "' && " + TUNEC_PATH + " " + arguments);
  }
};

// The description pads the tune (102 bytes with an empty one) to one byte past what the player
// reads of a file.
TEST_F(TunecProgram, ATuneThePlayerCannotReadWholeIsNotWritten) {
  std::string score = kScore;
  score.insert(0, "text \"" + std::string(65'529 - 102, 'x') + "\"\n");
  WriteText("big.score", score);
  const std::string stats = Tunec("--stats big.score").out;
  ASSERT_NE(stats.find("total 65529 bytes"), std::string::npos) << "not 65,529 bytes: " << stats;
  const test_support::ToolRun run = Tunec("big.score big.rad");
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "big.score: the tune is 65,529 bytes, the player reads at most 65,528\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "big.rad"));
}

TEST_F(TunecProgram, AFaultLeavesTheOutputAsItWas) {
  WriteText("old.rad", "the tune before");
  WriteText("bad.score", std::string(kScore) + "  bass a1:1\n");
  std::filesystem::create_directory(dir_ / "folder.score");
  const struct {
    const char* arguments;
    const char* error;
  } cases[] = {
      {"bad.score old.rad", "bad.score:10: "},
      {"missing.score old.rad", "tunec: missing.score: No such file or directory\n"},
      {"bad.score new.rad", "bad.score:10: "},
      {"missing.score new.rad", "tunec: missing.score: No such file or directory\n"},
      // A folder is no empty score.
      {"folder.score old.rad", "tunec: folder.score: Is a directory\n"},
      {"--stats folder.score", "tunec: folder.score: Is a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const test_support::ToolRun run = Tunec(c.arguments);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
    EXPECT_EQ(Read(dir_ / "old.rad"), "the tune before");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "new.rad"));
  }
  // The score itself as the output: read whole before the output is opened, then replaced.
  WriteText("self.score", kScore);
  EXPECT_EQ(Tunec("self.score self.score").code, 0);
  EXPECT_EQ(Read(dir_ / "self.score").rfind("RAD by REALiTY!!", 0), 0u);
}

// A score's words and a file's name may hold escape sequences: they reach standard error as
// octal escapes, never as commands to the terminal.
TEST_F(TunecProgram, QuotedScoreTextAndFileNamesHaveTheirControlsEscaped) {
  WriteText("evil.score", std::string(kScore) + "  bass \x1b[2J\x07:64\n");
  const test_support::ToolRun quoted = Tunec("evil.score out.rad");
  EXPECT_EQ(quoted.code, 1);
  EXPECT_EQ(quoted.err, "evil.score:10: unknown step '\\033[2J\\007:64'\n");

  WriteText("tab\tname.score", "speed 2\ntempo 1\n");
  const test_support::ToolRun name = Tunec("'tab\tname.score' out.rad");
  EXPECT_EQ(name.err, "tab\\011name.score:2: unknown directive 'tempo'\n");
  const test_support::ToolRun missing = Tunec("'no\x1bsuch.score' out.rad");
  EXPECT_EQ(missing.err, "tunec: no\\033such.score: No such file or directory\n");
  for (const test_support::ToolRun& run : {quoted, name, missing}) {
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
  }
}

// After "--" every argument is a file name, as with cp or gzip; before it, a word that starts
// with '-' is an option.
TEST_F(TunecProgram, DoubleDashEndsTheOptions) {
  WriteText("-score", kScore);
  const struct {
    const char* arguments;
    int code;
    const char* written;  // the file the run makes, or ""
  } cases[] = {
      {"-- -score -tune.rad", 0, "-tune.rad"},
      {"-score tune.rad", 2, ""},
      {"--stats -- -score", 0, ""},
      {"-- --stats -score", 1, ""},  // a score named --stats, not there
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const test_support::ToolRun run = Tunec(c.arguments);
    EXPECT_EQ(run.code, c.code) << run.err;
    if (*c.written != '\0') {
      EXPECT_EQ(Read(dir_ / c.written).rfind("RAD by REALiTY!!", 0), 0u);
      std::filesystem::remove(dir_ / c.written);
    }
  }
  EXPECT_EQ(Tunec("--stats -- -score").out.rfind("description", 0), 0u);
}

// A tune on standard output is refused when that is a terminal, as gzip refuses to write
// compressed data there; the statistics are text and go there.
TEST_F(TunecProgram, ATuneIsNotWrittenToATerminal) {
  WriteText("score", kScore);
  const int controller = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(controller, 0);
  ASSERT_EQ(::grantpt(controller), 0);
  ASSERT_EQ(::unlockpt(controller), 0);
  const std::string terminal = ::ptsname(controller);
  // Held open, so that what the run wrote stays to be read after it has ended.
  const int held = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
  // What reached the terminal: the pseudo-terminal passes it on a moment later, so read until
  // nothing more comes for half a second.
  const auto screen = [controller] {
    std::string text;
    char chunk[4096];
    pollfd ready{controller, POLLIN, 0};
    while (::poll(&ready, 1, 500) > 0) {
      const ssize_t got = ::read(controller, chunk, sizeof chunk);
      if (got <= 0) break;
      text.append(chunk, static_cast<size_t>(got));
    }
    return text;
  };
  // In a subshell, so that its own redirection of standard output comes after ours.
  const auto on_terminal = [&](const std::string& arguments) {
    return RunCommand("(cd '" + dir_.string() + "' && " + TUNEC_PATH + " " + arguments + " >" +
                      terminal + ")");
  };
  const test_support::ToolRun run = on_terminal("score -");
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "tunec: -: will not write binary data to a terminal\n");
  EXPECT_EQ(screen(), "");
  EXPECT_EQ(on_terminal("--stats score").code, 0);
  EXPECT_NE(screen().find("description"), std::string::npos);
  ::close(held);
  ::close(controller);
}

}  // namespace
