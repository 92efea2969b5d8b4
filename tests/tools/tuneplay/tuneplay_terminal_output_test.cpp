// tuneplay with its standard output on a terminal (a pseudo-terminal that the test reads): a
// sound file is refused there, and a terminal that calls itself dumb gets plain lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <thread>

#include "tests/player/tune_builder.h"
#include "tests/support/scratch_dir_test.h"

namespace player_test {
namespace {

struct TerminalRun {
  int code = -1;
  std::string screen;  // everything written to the terminal
};

class TuneplayTerminalOutputTest : public test_support::ScratchDirTest {
 protected:
  // Runs `command` with its standard input and output on a new pseudo-terminal, its standard
  // error to a file.
  TerminalRun RunOnTerminal(const std::string& command) {
    TerminalRun run;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return run;
    const std::string slave = ::ptsname(master);
    // Held open until the command is over, so that the reader sees the end only then.
    const int held = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    std::thread reader([&] {
      char chunk[4096];
      for (;;) {
        const ssize_t got = ::read(master, chunk, sizeof chunk);
        if (got <= 0) break;
        run.screen.append(chunk, static_cast<size_t>(got));
      }
    });
    const int status = std::system(
        (command + " <" + slave + " >" + slave + " 2>" + (dir_ / ".stderr").string()).c_str());
    ::close(held);
    reader.join();
    ::close(master);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }
};

Bytes Tune() {
  Record record = {0x01, 0x02, 0x10, 0x3F, 0xF4, 0xF4, 0x77, 0x77, 0x00, 0x00, 0x00};
  return TuneBuilder()
      .Flags(0x02)
      .Instrument(1, record)
      .Pattern(0, PatternBuilder().Line(0, {NoteOn(0, 4, 1, 1)}))
      .Build();
}

// A WAV or a VGM on standard output is refused when that is a terminal, as gzip refuses; the
// text write log is not binary and goes there.
TEST_F(TuneplayTerminalOutputTest, BinaryOutputIsNotWrittenToATerminal) {
  const std::string tune = Write("tune.rad", Tune());
  const std::string tuneplay = TUNEPLAY_PATH;
  for (const char* option : {"--wav", "--vgm"}) {
    SCOPED_TRACE(option);
    const TerminalRun run = RunOnTerminal(tuneplay + " --seconds 0 " + option + " - " + tune);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.screen, "");
    EXPECT_EQ(Read(dir_ / ".stderr"), "tuneplay: " + std::string(option) +
                                          " -: will not write binary data to a terminal\n");
  }
  const TerminalRun log = RunOnTerminal(tuneplay + " --ticks 1 --log-writes - " + tune);
  EXPECT_EQ(log.code, 0);
  EXPECT_NE(log.screen.find("1 20 00"), std::string::npos);
}

// TERM=dumb, or no TERM: no alternate screen and no cursor motion, the plain line instead.
TEST_F(TuneplayTerminalOutputTest, ADumbTerminalGetsPlainLines) {
  const std::string tune = Write("tune.rad", Tune());
  for (const char* term : {"env TERM=dumb", "env -u TERM"}) {
    SCOPED_TRACE(term);
    const TerminalRun run = RunOnTerminal(std::string(term) + " SDL_AUDIODRIVER=dummy " +
                                          TUNEPLAY_PATH + " --seconds 0.5 " + tune);
    EXPECT_EQ(run.code, 0) << Read(dir_ / ".stderr");
    EXPECT_EQ(run.screen.find('\x1b'), std::string::npos) << run.screen;
    EXPECT_NE(run.screen.find("tuneplay: playing " + tune), std::string::npos) << run.screen;
  }
}

}  // namespace
}  // namespace player_test
