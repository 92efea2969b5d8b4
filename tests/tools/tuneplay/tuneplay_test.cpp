// tuneplay end to end: the write log, the exit codes and their one-line messages, --info, and
// bad input that ends with a message and no output file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/player/tune_builder.h"
#include "tests/support/scratch_dir_test.h"

namespace player_test {
namespace {

namespace fs = std::filesystem;

using test_support::ToolRun;

class TuneplayTest : public test_support::ScratchDirTest {
 protected:
  ToolRun Run(const std::string& args) {
    return RunCommand(std::string(TUNEPLAY_PATH) + " " + args);
  }
  // Everything in the folder but the given files: leftovers such as temporary files.
  std::vector<std::string> Others(std::initializer_list<std::string> known) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (std::find(known.begin(), known.end(), name) == known.end()) names.push_back(name);
    }
    return names;
  }
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Speed 2, 50 Hz: line 0 keys channel 0 on with instrument 1 and slides it up by 5 a tick.
Bytes TinyTune() {
  Record record = {0x01, 0x02, 0x10, 0x3F, 0xF4, 0xF4, 0x77, 0x77, 0x00, 0x00, 0x00};
  return TuneBuilder()
      .Flags(0x02)
      .Instrument(1, record)
      .Pattern(0, PatternBuilder().Line(0, {NoteOn(0, 4, 1, 1, 0x1, 5)}))
      .Build();
}

TEST_F(TuneplayTest, LogsEveryWriteWithItsTick) {
  const std::string tune = Write("tiny.rad", TinyTune());
  const ToolRun run = Run("--ticks 3 --log-writes - " + tune);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const auto lines = Lines(run.out);
  // Detection, its reset, the stop in PlayTuneFile, the stop and the three start writes in
  // PlayTune: all before the first tick.
  ASSERT_GT(lines.size(), 651u);
  const std::vector<std::string> first = {"0 04 60", "0 04 80", "0 02 ff", "0 04 21",
                                          "0 04 60", "0 04 80", "0 20 00"};
  EXPECT_EQ(std::vector(lines.begin(), lines.begin() + 7), first);
  EXPECT_EQ(lines[648], "0 01 20");
  EXPECT_EQ(lines[649], "0 08 00");
  EXPECT_EQ(lines[650], "0 bd 00");
  // Tick 1: key off, 11 instrument registers, carrier level, A0, B0; then the slide (B0, A0).
  const std::vector<std::string> tick1 = {"1 b0 00", "1 20 02", "1 23 01", "1 40 3f", "1 43 10",
                                          "1 60 f4", "1 63 f4", "1 80 77", "1 83 77", "1 e0 00",
                                          "1 e3 00", "1 c0 00", "1 43 10", "1 a0 6b", "1 b0 31",
                                          "1 b0 31", "1 a0 70"};
  EXPECT_EQ(std::vector(lines.begin() + 651, lines.begin() + 651 + tick1.size()), tick1);
  EXPECT_EQ(lines[668], "2 b0 31");
  EXPECT_EQ(lines[669], "2 a0 75");
  // Tick 3 is a line tick with no line: nothing. The exit hook's reset carries tick 3.
  ASSERT_EQ(lines.size(), 670u + 214);
  EXPECT_EQ(lines[670], "3 20 00");
  EXPECT_EQ(lines.back(), "3 f5 00");
}

TEST_F(TuneplayTest, LogFileAppearsWholeAndWithoutAChipWritesAreStillLogged) {
  const std::string tune = Write("tiny.rad", TinyTune());
  const ToolRun run = Run("--no-chip --log-writes " + (dir_ / "log.txt").string() + " " + tune);
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "tuneplay: no OPL2 chip (result 1)\n");
  const auto lines = Lines(Read(dir_ / "log.txt"));
  // Detection, the stop in PlayTuneFile (before it reads the file and finds no chip), and the
  // exit hook's reset.
  ASSERT_EQ(lines.size(), 6u + 214 + 214);
  EXPECT_EQ(lines.front(), "0 04 60");
  EXPECT_EQ(lines.back(), "0 f5 00");
  EXPECT_TRUE(Others({"tiny.rad", "log.txt"}).empty());
}

TEST_F(TuneplayTest, ResultMessages) {
  Bytes not_rad = TinyTune();
  not_rad[0] = 'X';
  Bytes version = TinyTune();
  version[16] = 0x11;
  const std::string not_rad_path = Write("not_rad.rad", not_rad);
  const std::string version_path = Write("version.rad", version);
  const std::string empty = Write("empty.rad", {});
  const std::string tune = Write("tiny.rad", TinyTune());
  struct Case {
    std::string args;
    std::string err;
  } cases[] = {
      {not_rad_path, "tuneplay: not a RAD tune (result 3)\n"},
      {version_path, "tuneplay: wrong version (result 4)\n"},
      {(dir_ / "missing.rad").string(), "tuneplay: file cannot be opened (result 5)\n"},
      {dir_.string(), "tuneplay: file cannot be opened (result 5)\n"},
      {empty, "tuneplay: bad byte range or file error (result 6)\n"},
      {"--offset 100000 " + tune, "tuneplay: bad byte range or file error (result 6)\n"},
      {"--size 70000 " + tune, "tuneplay: bad byte range or file error (result 6)\n"},
      {"--offset 1 " + tune, "tuneplay: not a RAD tune (result 3)\n"},
      {"--info " + not_rad_path, "tuneplay: not a RAD tune (result 3)\n"},
      {"--info " + (dir_ / "missing.rad").string(), "tuneplay: file cannot be opened (result 5)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = Run("--ticks 2 " + c.args);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(TuneplayTest, BadArgumentsAndUnwritableOutput) {
  const std::string tune = Write("tiny.rad", TinyTune());
  const std::string cases[] = {
      "",
      "--ticks",
      "--ticks many " + tune,
      "--ticks 5 --seconds 1 " + tune,
      "--offset -1 " + tune,
      "--seconds -2 " + tune,
      "--bogus " + tune,
      tune + " " + tune,
      "--log-writes " + (dir_ / "no_such_folder" / "log.txt").string() + " " + tune,
      "--log-writes " + dir_.string() + " " + tune,
      "--rate 44100 " + tune,  // --rate goes with --wav
      "--wav " + (dir_ / "a.wav").string() + " --rate 500 " + tune,
      "--wav " + (dir_ / "no_such_folder" / "a.wav").string() + " " + tune,
      "--vgm " + (dir_ / "no_such_folder" / "a.vgm").string() + " " + tune,
  };
  for (const std::string& args : cases) {
    SCOPED_TRACE(args);
    const ToolRun run = Run(args);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err.rfind("tuneplay: ", 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_TRUE(Others({"tiny.rad"}).empty());
}

TEST_F(TuneplayTest, SecondsAndInfo) {
  const std::string tune = Write("tiny.rad", TinyTune());
  const ToolRun played = Run("--seconds 2 --log-writes - " + tune);
  ASSERT_EQ(played.code, 0) << played.err;
  // 2 s at 50 Hz: about 100 ticks; the last line is the exit hook's reset.
  const auto lines = Lines(played.out);
  const int last_tick = std::stoi(lines.back());
  EXPECT_NEAR(last_tick, 100, 2);

  const ToolRun info = Run("--info " + tune);
  ASSERT_EQ(info.code, 0) << info.err;
  EXPECT_NE(info.out.find("flags: 0x02\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("speed: 2\n"), std::string::npos);
  EXPECT_NE(info.out.find("timer: fast (50 Hz)\n"), std::string::npos);
  EXPECT_NE(info.out.find("description: none\n"), std::string::npos);
  EXPECT_NE(info.out.find("instruments: 1 defined: 1@19\n"), std::string::npos);
  EXPECT_NE(info.out.find("orders: 1 at 32: 0\n"), std::string::npos);
  EXPECT_NE(info.out.find("patterns stored: 1: 0@97\n"), std::string::npos);
}

// A device or a pipe is written in place, never renamed over (that would replace /dev/null
// itself); the sound files, which the recorder renames into place, refuse one.
TEST_F(TuneplayTest, OutputsThatAreNotRegularFiles) {
  const std::string tune = Write("tiny.rad", TinyTune());
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path copy = dir_ / "copy.txt";
  // The reader copies the pipe to a file until the writer closes it.
  std::thread reader(
      [&] { std::system(("cat " + fifo.string() + " > " + copy.string()).c_str()); });
  const ToolRun logged = Run("--ticks 2 --log-writes " + fifo.string() + " " + tune);
  // Should tuneplay not have opened the pipe, this open and close ends the reader.
  const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd >= 0) ::close(fd);
  reader.join();
  EXPECT_EQ(logged.code, 0) << logged.err;
  EXPECT_TRUE(fs::is_fifo(fifo));
  const auto lines = Lines(Read(copy));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "0 04 60");
  EXPECT_EQ(lines.back(), "2 f5 00");

  for (const char* option : {"--wav ", "--vgm "}) {
    SCOPED_TRACE(option);
    const ToolRun refused = Run("--ticks 2 " + std::string(option) + fifo.string() + " " + tune);
    EXPECT_EQ(refused.code, 2);
    EXPECT_EQ(refused.err, "tuneplay: cannot write " + fifo.string() + ": not a regular file\n");
    EXPECT_TRUE(fs::is_fifo(fifo));
  }
  EXPECT_TRUE(Others({"tiny.rad", "fifo", "copy.txt"}).empty());
}

TEST_F(TuneplayTest, SoundFiles) {
  const std::string tune = Write("tiny.rad", TinyTune());
  const fs::path wav = dir_ / "tiny.wav";
  const fs::path vgm = dir_ / "tiny.vgm";
  const ToolRun run =
      Run("--ticks 25 --wav " + wav.string() + " --rate 22050 --vgm " + vgm.string() + " " + tune);
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string wav_bytes = Read(wav);
  ASSERT_GT(wav_bytes.size(), 44u);
  EXPECT_EQ(wav_bytes.substr(0, 4), "RIFF");
  const auto byte = [&](size_t i) { return static_cast<uint32_t>(uint8_t(wav_bytes[i])); };
  EXPECT_EQ(byte(24) | byte(25) << 8 | byte(26) << 16 | byte(27) << 24, 22'050u);
  // About half a second of 16-bit mono at 22,050 Hz, and not silent.
  EXPECT_NEAR(static_cast<double>(wav_bytes.size()), 0.58 * 22'050 * 2, 0.1 * 22'050 * 2);
  bool sound = false;
  for (size_t i = 44; i + 1 < wav_bytes.size(); i += 2) {
    sound |= (byte(i) | byte(i + 1) << 8) != 0;
  }
  EXPECT_TRUE(sound);
  EXPECT_EQ(Read(vgm).substr(0, 4), "Vgm ");
  EXPECT_TRUE(Others({"tiny.rad", "tiny.wav", "tiny.vgm"}).empty());
}

}  // namespace
}  // namespace player_test
