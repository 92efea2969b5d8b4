// tuneplay's inputs and the checks made before anything plays: FILEs from pipes and from the
// intro's own executable, a tune that the file cuts short, files over 2 GiB, names with control
// characters, and the command lines that name one file twice or end their options with --.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/player/tune_builder.h"
#include "tests/support/scratch_dir_test.h"

namespace player_test {
namespace {

namespace fs = std::filesystem;

using test_support::ToolRun;

class TuneplayInputsTest : public test_support::ScratchDirTest {
 protected:
  ToolRun Run(const std::string& args) {
    return RunCommand(std::string(TUNEPLAY_PATH) + " " + args);
  }
  // Through bash, for its process substitution and here-strings.
  ToolRun Bash(const std::string& script) {
    return RunCommand("TUNEPLAY=" + std::string(TUNEPLAY_PATH) + " bash -c '" + script + "'");
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (name[0] != '.') names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

Record Instrument() {
  return {0x01, 0x02, 0x10, 0x3F, 0xF4, 0xF4, 0x77, 0x77, 0x00, 0x00, 0x00};
}

// Three patterns of one line each, stored in number order behind the table, played 0, 1, 2.
Bytes ThreePatternTune() {
  return TuneBuilder()
      .Flags(0x02)
      .Instrument(1, Instrument())
      .Orders({0, 1, 2})
      .Pattern(0, PatternBuilder().Line(0, {NoteOn(0, 4, 1, 1)}))
      .Pattern(1, PatternBuilder().Line(0, {NoteOn(1, 4, 5, 1)}))
      .Pattern(2, PatternBuilder().Line(0, {NoteOn(2, 4, 8, 1)}))
      .Build();
}

// A tune that the file cuts off plays as the player reads it, up to the end of the bytes, with
// a note that names the patterns that lie past it; a whole tune has no note.
TEST_F(TuneplayInputsTest, PatternsPastTheEndOfTheFileAreNamed) {
  const Bytes whole = ThreePatternTune();
  const size_t pattern_bytes = 4;  // a line byte and one 3-byte entry
  struct Case {
    const char* what;
    size_t cut;  // bytes kept
    std::string note;
  } cases[] = {
      {"whole", whole.size(), ""},
      {"the last pattern's entry cut", whole.size() - 1, "pattern 2 lies"},
      {"the last two patterns gone", whole.size() - 2 * pattern_bytes, "patterns 1, 2 lie"},
      {"every pattern gone", whole.size() - 3 * pattern_bytes, "patterns 0, 1, 2 lie"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string tune = Write("cut.rad", Bytes(whole.begin(), whole.begin() + c.cut));
    const std::string note =
        c.note.empty() ? "" : "tuneplay: " + tune + ": " + c.note + " past the end of the file\n";
    const ToolRun played = Run("--offline --ticks 4 " + tune);
    EXPECT_EQ(played.code, 0);
    EXPECT_EQ(played.err, note);
    const ToolRun info = Run("--info " + tune);
    EXPECT_EQ(info.code, 0);
    EXPECT_EQ(info.err, note);
  }
}

// Standard input, a pipe from bash's <(...) and a named pipe with a writer: each is read once,
// to its end, and plays exactly as the file itself; --offset counts in the stream too.
TEST_F(TuneplayInputsTest, PipesAndStandardInputPlayAsTheFile) {
  Bytes padded(100, 0xEE);
  const Bytes tune_bytes = ThreePatternTune();
  padded.insert(padded.end(), tune_bytes.begin(), tune_bytes.end());
  const std::string tune = Write("tune.rad", padded);
  const ToolRun file = Run("--offset 100 --ticks 8 --log-writes - " + tune);
  ASSERT_EQ(file.code, 0) << file.err;
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string cases[] = {
      "$TUNEPLAY --offset 100 --ticks 8 --log-writes - - <" + tune,
      "cat " + tune + " | $TUNEPLAY --offset 100 --ticks 8 --log-writes - -",
      "$TUNEPLAY --offset 100 --ticks 8 --log-writes - <(cat " + tune + ")",
      "cat " + tune + " >" + fifo + " & $TUNEPLAY --offset 100 --ticks 8 --log-writes - " + fifo +
          "; wait",
  };
  for (const std::string& script : cases) {
    SCOPED_TRACE(script);
    const ToolRun piped = Bash(script);
    EXPECT_EQ(piped.code, 0) << piped.err;
    EXPECT_EQ(piped.out, file.out);
  }
  const ToolRun info = Bash("$TUNEPLAY --info - <" + tune);
  EXPECT_EQ(info.code, 1);
  EXPECT_EQ(info.err, "tuneplay: -: not a RAD tune (result 3)\n");
  const ToolRun empty = Bash("$TUNEPLAY --info - </dev/null");
  EXPECT_EQ(empty.err, "tuneplay: -: the file is empty (result 6)\n");
}

// The intro's executable carries its tune behind the program image: without --offset tuneplay
// finds it there, and plays what the intro plays; --offset still reads the file as it stands.
TEST_F(TuneplayInputsTest, TheIntroExecutablePlaysItsOwnTune) {
  const std::string intro = KYRN_INTRO_EXECUTABLE;
  const ToolRun info = Run("--info " + intro);
  ASSERT_EQ(info.code, 0) << info.err;
  EXPECT_NE(info.out.find("flags: 0xc2\n"), std::string::npos) << info.out;
  const ToolRun asset = Run("--ticks 30 --log-writes - " KYRN_TUNE_FILE);
  const ToolRun embedded = Run("--ticks 30 --log-writes - " + intro);
  ASSERT_EQ(embedded.code, 0) << embedded.err;
  EXPECT_EQ(embedded.out, asset.out);
  const ToolRun as_stands = Run("--offset 0 --info " + intro);
  EXPECT_EQ(as_stands.code, 1);
  EXPECT_EQ(as_stands.err, "tuneplay: " + intro + ": not a RAD tune (result 3)\n");
}

// A file over 2 GiB (sparse: it takes no disk) reads the same in --info and in playing: the
// host's whole size, and a range that ends beyond the player's signed 32-bit positions refused
// with result 6 in both; a tune at the start of such a file plays.
TEST_F(TuneplayInputsTest, FilesOverTwoGibibytesReadTheSameEverywhere) {
  const std::string big = Write("big.rad", ThreePatternTune());
  ASSERT_EQ(::truncate(big.c_str(), 3'000'000'000), 0);
  const ToolRun start = Run("--info " + big);
  EXPECT_EQ(start.code, 0) << start.err;
  EXPECT_NE(start.out.find("size: 65528 bytes\n"), std::string::npos) << start.out;
  EXPECT_EQ(Run("--offline --ticks 4 " + big).code, 0);

  const std::string refused = "tuneplay: " + big +
                              ": the tune's bytes would end at 2147545528, past the player's "
                              "last file position 2147483647 (result 6)\n";
  for (const char* mode : {"--info", "--offline --ticks 4"}) {
    SCOPED_TRACE(mode);
    const ToolRun run = Run(std::string(mode) + " --offset 2147480000 " + big);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, refused);
  }
  // The last range that the positions reach.
  EXPECT_EQ(Run("--info --offset 2147418120 " + big).err,
            "tuneplay: " + big + ": not a RAD tune (result 3)\n");
}

// Text from outside reaches the terminal with its control characters escaped: a FILE's name in
// the messages, a description in --info.
TEST_F(TuneplayInputsTest, ControlCharactersInNamesAndDescriptionsAreEscaped) {
  const Bytes tune = ThreePatternTune();
  const std::string evil = Write("evil\x1b]2;TITLE\x07\x1b[31m.rad", tune);
  const std::string escaped = (dir_ / "evil\\033]2;TITLE\\007\\033[31m.rad").string();
  const Bytes cut(tune.begin(), tune.end() - 1);
  const std::string cut_name = Write("bad\x1b[2J.rad", cut);
  const std::string cut_escaped = (dir_ / "bad\\033[2J.rad").string();
  const std::string missing = (dir_ / "gone\x1b[2J.rad").string();
  struct Case {
    std::string args;
    std::string err;
  } cases[] = {
      {"'" + missing + "'", "tuneplay: " + (dir_ / "gone\\033[2J.rad").string() +
                                ": No such file or directory (result 5)\n"},
      {"--offset 100000 '" + evil + "'", "tuneplay: " + escaped +
                                             ": offset 100000 is at or past the end of the file (" +
                                             std::to_string(tune.size()) + " bytes) (result 6)\n"},
      {"--offline --ticks 2 '" + cut_name + "'",
       "tuneplay: " + cut_escaped + ": pattern 2 lies past the end of the file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Run(c.args).err, c.err);
  }
  const ToolRun usage = Run("--offset '1\x1b[2J' '" + evil + "'");
  EXPECT_EQ(usage.code, 2);
  EXPECT_EQ(usage.err.find('\x1b'), std::string::npos) << usage.err;

  const std::string described =
      Write("described.rad", TuneBuilder().Description("ok\tthen").Build());
  const ToolRun info = Run("--info " + described);
  EXPECT_NE(info.out.find("  ok\\011then\n"), std::string::npos) << info.out;
}

// Two outputs on one file would leave only the last one written: a usage error, also when the
// two names differ (another spelling, a hard link, a symbolic link, a dangling one to the other,
// "-" and /dev/stdout); nothing is written.
TEST_F(TuneplayInputsTest, TwoOutputsOnOneFileAreRefused) {
  const std::string tune = Write("tiny.rad", ThreePatternTune());
  const std::string out = (dir_ / "out").string();
  Write("existing", Bytes{});
  ASSERT_EQ(::link((dir_ / "existing").c_str(), (dir_ / "hard").c_str()), 0);
  fs::create_symlink(dir_ / "existing", dir_ / "soft");
  fs::create_symlink(dir_ / "later", dir_ / "dangling");  // the output creates its target
  const std::string cases[] = {
      "--wav " + out + " --vgm " + out,
      "--log-writes " + out + " --wav " + (dir_ / "." / "out").string(),
      "--vgm " + (dir_ / "existing").string() + " --wav " + (dir_ / "hard").string(),
      "--log-writes " + (dir_ / "soft").string() + " --vgm " + (dir_ / "existing").string(),
      "--wav " + (dir_ / "later").string() + " --vgm " + (dir_ / "dangling").string(),
      // Standard output by its two names.
      "--log-writes - --wav /dev/stdout",
  };
  for (const std::string& args : cases) {
    SCOPED_TRACE(args);
    const ToolRun run = Run("--seconds 1 " + args + " " + tune);
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("name the same file"), std::string::npos) << run.err;
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"dangling", "existing", "hard", "soft", "tiny.rad"}));
  }
  const ToolRun relative = RunCommand("cd " + dir_.string() + " && " + TUNEPLAY_PATH +
                                      " --seconds 1 --wav out --vgm ./out tiny.rad");
  EXPECT_EQ(relative.code, 2) << relative.err;
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"dangling", "existing", "hard", "soft", "tiny.rad"}));
  // Different files, and standard output beside a file, are fine.
  EXPECT_EQ(Run("--seconds 1 --wav " + out + " --vgm - " + tune + " >/dev/null").code, 0);
}

// -- ends the options, so a FILE may begin with '-'; --info takes several FILEs, one block each,
// and says which one could not be read.
TEST_F(TuneplayInputsTest, DoubleDashAndInfoOnSeveralFiles) {
  Write("-dash.rad", ThreePatternTune());
  const ToolRun dash = RunCommand("cd " + dir_.string() + " && " + TUNEPLAY_PATH +
                                  " --offline --ticks 2 -- -dash.rad");
  EXPECT_EQ(dash.code, 0) << dash.err;
  EXPECT_EQ(dash.err, "");

  const std::string a = Write("a.rad", ThreePatternTune());
  const std::string b = Write("b.rad", TuneBuilder().Build());
  const std::string missing = (dir_ / "missing.rad").string();
  const ToolRun info = Run("--info " + a + " " + missing + " " + b);
  EXPECT_EQ(info.code, 1);
  EXPECT_EQ(info.err, "tuneplay: " + missing + ": No such file or directory (result 5)\n");
  const size_t first = info.out.find("file: " + a + "\nsize: ");
  const size_t second = info.out.find("\nfile: " + b + "\nsize: ");
  EXPECT_EQ(first, 0u) << info.out;
  EXPECT_NE(second, std::string::npos) << info.out;
  // One FILE: no file line, as before.
  EXPECT_EQ(Run("--info " + a).out.rfind("size: ", 0), 0u);
}

// The input is read and walked before the outputs open: a FIFO as an output, which would wait
// for a reader, is not opened when the FILE then fails.
TEST_F(TuneplayInputsTest, ABadInputEndsTheRunBeforeAFifoOutputWaits) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Write("not.rad", Bytes{'n', 'o', 't', ' ', 'a', ' ', 't', 'u', 'n', 'e'});
  for (const std::string option : {"--log-writes", "--wav", "--vgm"}) {
    SCOPED_TRACE(option);
    const ToolRun run = RunCommand("timeout 20 " + std::string(TUNEPLAY_PATH) + " --ticks 2 " +
                                   option + " " + fifo + " " + (dir_ / "not.rad").string());
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("not a RAD tune (result 3)"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace player_test
