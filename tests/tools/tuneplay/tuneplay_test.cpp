// tuneplay end to end: the write log, the exit codes and their one-line messages, --info, and
// bad input that ends with a message and no output file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "formats/vgm.h"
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

// A tune that does not start leaves none of the outputs behind, whatever stopped it, and says
// why in one line naming the file.
TEST_F(TuneplayTest, ATuneThatDoesNotStartWritesNothingAndSaysWhy) {
  Bytes not_rad = TinyTune();
  not_rad[0] = 'X';
  Bytes version = TinyTune();
  version[16] = 0x11;
  Bytes truncated = TinyTune();
  truncated.resize(40);
  const std::string not_rad_path = Write("not_rad.rad", not_rad);
  const std::string version_path = Write("version.rad", version);
  const std::string truncated_path = Write("truncated.rad", truncated);
  const std::string text = Write("notes.txt", Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
  const std::string empty = Write("empty.rad", {});
  const std::string tune = Write("tiny.rad", TinyTune());
  const std::string missing = (dir_ / "missing.rad").string();
  const std::string folder = (dir_ / "folder.rad").string();
  fs::create_directory(folder);
  struct Case {
    std::string args;
    std::string err;
  } cases[] = {
      {missing, missing + ": No such file or directory (result 5)"},
      {folder, folder + ": Is a directory (result 5)"},
      {empty, empty + ": the file is empty (result 6)"},
      {text, text + ": not a RAD tune (result 3)"},
      {not_rad_path, not_rad_path + ": not a RAD tune (result 3)"},
      {truncated_path, truncated_path + ": not a RAD tune (result 3)"},
      {version_path, version_path + ": wrong version (result 4)"},
      {"--no-chip " + tune, tune + ": no OPL2 chip (result 1)"},
      {"--offset 100000 " + tune,
       tune + ": offset 100000 is at or past the end of the file (102 bytes) (result 6)"},
      {"--offset 100 --size 50 " + tune,
       tune + ": 50 bytes from offset 100 run past the end of the file (102 bytes) (result 6)"},
      {"--size 70000 " + tune, tune + ": a tune is at most 65528 bytes, not 70000 (result 6)"},
      {"--offset 1 " + tune, tune + ": not a RAD tune (result 3)"},
  };
  ASSERT_EQ(TinyTune().size(), 102u);
  const std::string outputs = " --wav " + (dir_ / "x.wav").string() + " --vgm " +
                              (dir_ / "x.vgm").string() + " --log-writes " +
                              (dir_ / "x.log").string() + " ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    for (const std::string& mode : {outputs, std::string(" --offline "), std::string(" --info ")}) {
      if (mode == " --info " && c.args.rfind("--no-chip", 0) == 0) continue;  // no chip to ask
      const ToolRun run = Run("--ticks 2" + mode + c.args);
      EXPECT_EQ(run.code, 1) << mode;
      EXPECT_EQ(run.err, "tuneplay: " + c.err + "\n") << mode;
      EXPECT_EQ(run.out, "");
    }
    EXPECT_TRUE(Others({"not_rad.rad", "version.rad", "truncated.rad", "notes.txt", "empty.rad",
                        "tiny.rad", "folder.rad"})
                    .empty());
  }
  // Standard output, too, stays empty.
  const ToolRun to_stdout = Run("--log-writes - --no-chip " + tune);
  EXPECT_EQ(to_stdout.code, 1);
  EXPECT_EQ(to_stdout.out, "");
}

TEST_F(TuneplayTest, UsageErrorsSayHowToGetHelp) {
  const std::string tune = Write("tiny.rad", TinyTune());
  const std::string cases[] = {
      "",
      "--ticks",
      "--ticks many " + tune,
      "--ticks 5 --seconds 1 " + tune,
      "--offset -1 " + tune,
      "--seconds -2 " + tune,
      "--bogus " + tune,
      "--offline " + tune + " " + tune,  // several FILEs only in real time
      "--wav " + (dir_ / "a.wav").string() + " --vgm " + (dir_ / "a.wav").string() + " " + tune,
      "--wav - --log-writes - " + tune,  // one output on standard output at most
      "--rate 44100 " + tune,            // --rate goes with --wav
      "--wav " + (dir_ / "a.wav").string() + " --rate 500 " + tune,
      "--wav '' " + tune,
      "--view " + tune,                // a view's name wanted
      "--view scopes " + tune,         // not a view
      "--view all --offline " + tune,  // the views are real time's
  };
  for (const std::string& args : cases) {
    SCOPED_TRACE(args);
    const ToolRun run = Run(args);
    EXPECT_EQ(run.code, 2);
    const auto lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 2u) << run.err;
    EXPECT_EQ(lines[0].rfind("tuneplay: ", 0), 0u) << run.err;
    EXPECT_EQ(lines[1], "Try 'tuneplay --help'.");
    EXPECT_EQ(run.out, "");
  }
  EXPECT_TRUE(Others({"tiny.rad"}).empty());
}

TEST_F(TuneplayTest, HelpAndVersion) {
  const ToolRun help = Run("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.err, "");
  for (const char* part : {"Usage: tuneplay", "--offline", "--vgm", "Exit status", "128+N"}) {
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  }
  const ToolRun version = Run("--version");
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.rfind("tuneplay (KyRN '96 intro) ", 0), 0u) << version.out;
}

// An output that cannot be written ends the run before it plays, with the writer's reason.
TEST_F(TuneplayTest, UnwritableOutputs) {
  const std::string tune = Write("tiny.rad", TinyTune());
  for (const char* option : {"--log-writes ", "--wav ", "--vgm "}) {
    const std::pair<fs::path, const char*> outputs[] = {
        {dir_ / "no_such_folder" / "out", "No such file or directory"},
        {dir_, "Is a directory"},
    };
    for (const auto& [path, reason] : outputs) {
      SCOPED_TRACE(option + path.string());
      const ToolRun run = Run("--ticks 2 " + std::string(option) + path.string() + " " + tune);
      EXPECT_EQ(run.code, 1);
      EXPECT_EQ(run.err, "tuneplay: " + path.string() + ": " + reason + "\n");
    }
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

// A FIFO is written in place and gets what a file would; standard output too, and a WAV there
// is whole, its sizes filled in.
TEST_F(TuneplayTest, OutputsToAFifoOrStandardOutput) {
  const std::string tune = Write("tiny.rad", TinyTune());
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string option : {"--log-writes", "--wav", "--vgm"}) {
    SCOPED_TRACE(option);
    const fs::path file = dir_ / "file.out";
    ASSERT_EQ(Run("--ticks 4 " + option + " " + file.string() + " " + tune).code, 0);
    const std::string expected = Read(file);
    fs::remove(file);
    ASSERT_FALSE(expected.empty());

    std::string from_fifo;
    std::thread reader([&] { from_fifo = Read(fifo); });
    const ToolRun to_fifo = Run("--ticks 4 " + option + " " + fifo.string() + " " + tune);
    // Should tuneplay not have opened the pipe, this open and close ends the reader.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    reader.join();
    EXPECT_EQ(to_fifo.code, 0) << to_fifo.err;
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(from_fifo, expected);

    const ToolRun to_stdout = Run("--ticks 4 " + option + " - " + tune);
    EXPECT_EQ(to_stdout.code, 0) << to_stdout.err;
    EXPECT_EQ(to_stdout.out, expected);
  }
  EXPECT_TRUE(Others({"tiny.rad", "fifo"}).empty());
}

// --seconds S: exactly S seconds of sound from the tune's start, by the file's own header, at
// the native rate or resampled; the VGM's total is S x 44,100 ticks.
TEST_F(TuneplayTest, SoundFilesLastExactlyTheSecondsAsked) {
  const std::string tune = Write("tiny.rad", TinyTune());
  struct Case {
    std::string args;
    uint32_t rate;
    uint32_t samples;
  } cases[] = {
      {"--seconds 2", 49'716, 2 * 49'716},
      {"--seconds 1.5 --rate 44100", 44'100, 66'150},
      {"--seconds 0.25 --rate 48000", 48'000, 12'000},
      {"--seconds 0", 49'716, 0},
  };
  const auto u32 = [](const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | uint8_t(bytes[at + i]);
    return value;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const fs::path wav = dir_ / "x.wav";
    const fs::path vgm = dir_ / "x.vgm";
    const ToolRun run =
        Run(c.args + " --wav " + wav.string() + " --vgm " + vgm.string() + " " + tune);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string wav_bytes = Read(wav);
    ASSERT_EQ(wav_bytes.size(), 44u + 2 * c.samples);
    EXPECT_EQ(u32(wav_bytes, 24), c.rate);
    EXPECT_EQ(u32(wav_bytes, 40), 2 * c.samples);  // the data chunk's size
    const std::string vgm_bytes = Read(vgm);
    const double seconds = c.samples / double(c.rate);
    EXPECT_EQ(u32(vgm_bytes, 0x18), static_cast<uint32_t>(std::lround(seconds * 44'100)));
  }
}

// A WAV streams as it is rendered: half an hour of the intro's tune (179 MB of samples) is
// written whole within a 300 MB address space, which a render held in memory until the end ran
// out of.
TEST_F(TuneplayTest, AWavStreamsInTheSameMemoryForAnyLength) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves its shadow memory beyond any ulimit -v";
#endif
  const fs::path wav = dir_ / "long.wav";
  const ToolRun run = RunCommand("ulimit -v 300000; " + std::string(TUNEPLAY_PATH) +
                                 " --seconds 1800 --wav " + wav.string() + " " + KYRN_TUNE_FILE);
  ASSERT_EQ(run.code, 0) << run.err;
  std::string header(128, '\0');
  std::ifstream(wav, std::ios::binary).read(header.data(), 128);
  const size_t data = header.find("data");
  ASSERT_NE(data, std::string::npos);
  uint32_t data_size = 0;
  for (int i = 3; i >= 0; --i) data_size = data_size << 8 | uint8_t(header[data + 4 + i]);
  EXPECT_EQ(fs::file_size(wav), data + 8 + data_size);
  EXPECT_NEAR(data_size / 2.0 / 49'716, 1'800, 0.001);
}

// A VGM streams as the writes come, in a file (its header put in at the end) and down a pipe
// (its header from a first run of the machine alone): three hours of the intro's tune (17 MB,
// 5.8 million writes) within a 300 MB address space, where holding the writes until the end ran
// out of memory; both the same file, sized and timed as its header says.
TEST_F(TuneplayTest, AVgmStreamsInTheSameMemoryForAnyLength) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves its shadow memory beyond any ulimit -v";
#endif
  const fs::path file = dir_ / "long.vgm";
  const fs::path piped = dir_ / "piped.vgm";
  const std::string tuneplay =
      "ulimit -v 300000; " + std::string(TUNEPLAY_PATH) + " --seconds 10800 --vgm ";
  const ToolRun to_file = RunCommand(tuneplay + file.string() + " " + KYRN_TUNE_FILE);
  ASSERT_EQ(to_file.code, 0) << to_file.err;
  const ToolRun to_pipe = RunCommand("bash -c 'set -o pipefail; " + tuneplay + "- " +
                                     KYRN_TUNE_FILE + " | cat >" + piped.string() + "'");
  ASSERT_EQ(to_pipe.code, 0) << to_pipe.err;
  const std::string bytes = Read(file);
  EXPECT_TRUE(Read(piped) == bytes);
  ASSERT_GT(bytes.size(), 0x80u);
  const auto field = [&](size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | uint8_t(bytes[at + i]);
    return value;
  };
  EXPECT_EQ(field(0x04), bytes.size() - 4);
  EXPECT_NEAR(field(0x18) / 44'100.0, 10'800, 0.001);
  EXPECT_EQ(bytes.substr(0x14 + field(0x14), 4), "Gd3 ");
}

// Wherever it goes, the VGM is one file: to a file, down a pipe, into a FIFO, compressed as
// .vgz, and beside a WAV (whose first run also gives the VGM's header).
TEST_F(TuneplayTest, AVgmIsTheSameFileWhereverItGoes) {
  const std::string tune = Write("tiny.rad", TinyTune());
  const std::string bounds = "--ticks 150 ";
  const fs::path file = dir_ / "file.vgm";
  ASSERT_EQ(Run(bounds + "--vgm " + file.string() + " " + tune).code, 0);
  const std::string expected = Read(file);
  ASSERT_EQ(expected.substr(0, 4), "Vgm ");

  const fs::path fifo = dir_ / "fifo.vgm";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string command;
    fs::path result;
  };
  const fs::path piped = dir_ / "piped.vgm";
  const fs::path from_fifo = dir_ / "from-fifo.vgm";
  const fs::path unpacked = dir_ / "unpacked.vgm";
  const fs::path beside = dir_ / "beside.vgm";
  const std::string tuneplay = std::string(TUNEPLAY_PATH) + " " + bounds;
  // In parentheses: the command's own redirections stand before the caught output's.
  const Case cases[] = {
      {"(" + tuneplay + "--vgm - " + tune + " | cat >" + piped.string() + ")", piped},
      {"(cat " + fifo.string() + " >" + from_fifo.string() + " & " + tuneplay + "--vgm " +
           fifo.string() + " " + tune + " && wait)",
       from_fifo},
      {"(" + tuneplay + "--vgm " + (dir_ / "x.vgz").string() + " " + tune + " && gzip -dc " +
           (dir_ / "x.vgz").string() + " >" + unpacked.string() + ")",
       unpacked},
      {tuneplay + "--wav " + (dir_ / "x.wav").string() + " --vgm " + beside.string() + " " + tune,
       beside},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunCommand(c.command);
    ASSERT_EQ(run.code, 0) << c.command << ": " << run.err;
    EXPECT_TRUE(Read(c.result) == expected) << c.command;
  }
}

// The pipe a user builds: tuneplay --wav - | sox. sox must read the stream as a whole WAV.
TEST_F(TuneplayTest, WavDownAPipeIsReadBySox) {
  if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "no sox";
  const std::string tune = Write("tiny.rad", TinyTune());
  const fs::path flac = dir_ / "out.flac";
  const ToolRun run = RunCommand("bash -c 'set -o pipefail; " + std::string(TUNEPLAY_PATH) +
                                 " --seconds 1 --wav - " + tune + " | sox -t wav - " +
                                 flac.string() + " && soxi -s " + flac.string() + "'");
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "49716\n");
}

// The VGM's GD3 tag holds the tune's description, decoded from code page 437, as its title;
// a .vgz is the same file compressed.
TEST_F(TuneplayTest, VgmTagAndCompressedVgm) {
  Record record = {0x01, 0x02, 0x10, 0x3F, 0xF4, 0xF4, 0x77, 0x77, 0x00, 0x00, 0x00};
  const Bytes described = TuneBuilder()
                              .Flags(0x02)
                              .Description("Caf\x82 \x01 \xC9\xCD\xBB\r\nline two")
                              .Instrument(1, record)
                              .Pattern(0, PatternBuilder().Line(0, {NoteOn(0, 4, 1, 1, 0x1, 5)}))
                              .Build();
  const std::string tune = Write("described.rad", described);
  const fs::path vgm = dir_ / "x.vgm";
  const fs::path vgz = dir_ / "x.VGZ";
  ASSERT_EQ(Run("--ticks 10 --vgm " + vgm.string() + " " + tune).code, 0);
  ASSERT_EQ(Run("--ticks 10 --vgm " + vgz.string() + " " + tune).code, 0);
  const std::string plain = Read(vgm);
  const std::string packed = Read(vgz);
  ASSERT_GE(packed.size(), 2u);
  EXPECT_EQ(uint8_t(packed[0]), 0x1F);
  EXPECT_EQ(uint8_t(packed[1]), 0x8B);
  const auto parse = [](const std::string& bytes) {
    return formats::ParseVgm(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  };
  const formats::VgmStream a = parse(plain);
  const formats::VgmStream b = parse(packed);
  ASSERT_TRUE(a.tag.has_value());
  EXPECT_EQ(a.tag->title, "Café ☺ ╔═╗\r\nline two");
  EXPECT_EQ(a.tag, b.tag);
  EXPECT_EQ(a.writes.size(), b.writes.size());
  EXPECT_EQ(a.total_ticks, b.total_ticks);

  const ToolRun info = Run("--info " + tune);
  EXPECT_NE(info.out.find(":\n  Café ☺ ╔═╗\n  line two\ninstruments"), std::string::npos)
      << info.out;

  const std::string plain_tune = Write("tiny.rad", TinyTune());
  ASSERT_EQ(Run("--ticks 2 --vgm " + vgm.string() + " " + plain_tune).code, 0);
  const std::string untitled = Read(vgm);
  EXPECT_EQ(parse(untitled).tag->title, "tiny.rad");  // no description: the file's name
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
