// oplrender against hostile inputs: lengths and clocks past what it renders are refused before
// OUT is touched, memory stays that of a small stream whatever the writes or the inflated size,
// and the input is read before the output is opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "formats/vgm.h"
#include "tests/support/scratch_dir_test.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kTicksPerSecond = 44'100;

// A 1.51 header with `clock`, followed by `commands` (which end with 0x66).
std::vector<uint8_t> Vgm(const std::vector<uint8_t>& commands, uint32_t clock = 3'579'545) {
  std::vector<uint8_t> file(0x80 + commands.size(), 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  std::memcpy(file.data(), "Vgm ", 4);
  put32(0x08, 0x151);
  put32(0x34, 0x80 - 0x34);
  put32(0x50, clock);
  std::copy(commands.begin(), commands.end(), file.begin() + 0x80);
  put32(0x04, static_cast<uint32_t>(file.size() - 4));
  return file;
}

// Waits of `ticks` in all, then the end.
std::vector<uint8_t> Waits(uint64_t ticks) {
  std::vector<uint8_t> commands;
  for (; ticks > 0xFFFF; ticks -= 0xFFFF) commands.insert(commands.end(), {0x61, 0xFF, 0xFF});
  commands.insert(commands.end(),
                  {0x61, static_cast<uint8_t>(ticks), static_cast<uint8_t>(ticks >> 8), 0x66});
  return commands;
}

// A data block (for another chip, skipped) of `size` bytes that no compressor makes smaller,
// then the end.
std::vector<uint8_t> RandomDataBlock(size_t size) {
  std::vector<uint8_t> commands = {0x67, 0x66, 0x00};
  for (int i = 0; i < 4; ++i) commands.push_back(static_cast<uint8_t>(size >> (8 * i)));
  std::mt19937 random(96);
  for (size_t i = 0; i < size; ++i) commands.push_back(static_cast<uint8_t>(random()));
  commands.push_back(0x66);
  return commands;
}

class OplRenderLimits : public test_support::ScratchDirTest {
 protected:
  test_support::ToolRun Run(const std::string& args) {
    return RunCommand(std::string(KYRN_OPLRENDER_PATH) + " " + args);
  }

  // A .vgz written as it is compressed: the header, `repeat` times `unit`, then `tail`.
  std::string WriteVgz(const std::string& name, const std::vector<uint8_t>& unit, uint64_t repeat,
                       const std::vector<uint8_t>& tail) {
    const fs::path path = dir_ / name;
    const std::vector<uint8_t> header = Vgm({});  // its end-of-file field is left behind
    gzFile file = gzopen(path.c_str(), "wb1");
    EXPECT_NE(file, nullptr);
    gzwrite(file, header.data(), static_cast<unsigned>(header.size()));
    std::vector<uint8_t> block;
    for (int i = 0; i < 65'536; ++i) block.insert(block.end(), unit.begin(), unit.end());
    for (uint64_t left = repeat; left > 0;) {
      const uint64_t now = std::min<uint64_t>(left, 65'536);
      gzwrite(file, block.data(), static_cast<unsigned>(now * unit.size()));
      left -= now;
    }
    gzwrite(file, tail.data(), static_cast<unsigned>(tail.size()));
    gzclose(file);
    return path.string();
  }

  // Runs oplrender on `args` (or, with a program, that program and its arguments), its standard
  // output thrown away; its exit code and the peak resident memory in KiB of it and of the
  // processes it waited for.
  std::pair<int, long> PeakMemory(const std::vector<std::string>& args,
                                  const char* program = KYRN_OPLRENDER_PATH) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null_fd = ::open("/dev/null", O_WRONLY);
      ::dup2(null_fd, STDOUT_FILENO);
      ::dup2(null_fd, STDERR_FILENO);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(program));
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::execv(program, argv.data());
      ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
  }
};

// The limit is on the output's length, told in hours, minutes and the seconds past them; it is
// checked before OUT exists. A clock field far past a YM3812's would have made seconds of waits
// into hundreds of megabytes.
TEST_F(OplRenderLimits, TooLongOrAClockNoChipRunsAtIsRefusedBeforeOutput) {
  const std::string out = (dir_ / "out.wav").string();
  struct Case {
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {Write("12h59.vgm", Vgm(Waits(kTicksPerSecond * (12 * 3'600 + 59 * 60)))),
       "the output would last 12 h 59 min; oplrender renders up to 12 hours"},
      {Write("12h1s.vgm", Vgm(Waits(kTicksPerSecond * (12 * 3'600 + 1)))),
       "the output would last 12 h 0 min 1 s; oplrender renders up to 12 hours"},
      {"--rate 384000 " + Write("13h.vgm", Vgm(Waits(kTicksPerSecond * 13 * 3'600))),
       "the output would last 13 h 0 min; oplrender renders up to 12 hours"},
      {Write("clock.vgm", Vgm(Waits(kTicksPerSecond * 10), 0x3FFFFFFF)),
       "clock.vgm: VGM's YM3812 clock of 1073741823 Hz is outside what a YM3812 runs at"},
  };
  for (const Case& c : cases) {
    const test_support::ToolRun run = Run(c.args + " " + out);
    EXPECT_EQ(run.code, 1) << c.args;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(fs::exists(out)) << c.args;
  }
}

// A FIFO as OUT blocks its opener until a reader comes: a bad IN must end the run first.
TEST_F(OplRenderLimits, InputIsCheckedBeforeTheOutputIsOpened) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string bad = Write("bad.vgm", std::vector<uint8_t>(300, 'A'));
  const test_support::ToolRun run = RunCommand("timeout 20 " + std::string(KYRN_OPLRENDER_PATH) +
                                               " " + bad + " " + fifo.string());
  EXPECT_EQ(run.code, 1) << "124 is the time-out: OUT was opened first";
  EXPECT_NE(run.err.find("bad.vgm: not a VGM file"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// An output that fails (a full disk, a reader gone) ends the run at its first block, not after
// hours of rendering into nowhere.
TEST_F(OplRenderLimits, AFailedOutputEndsTheRunAtOnce) {
  // A "full" device node of our own (1, 7), every write to it failing with ENOSPC.
  const fs::path full = dir_ / "full-device";
  if (::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
    GTEST_SKIP() << "cannot make a device node: " << std::strerror(errno);
  }
  const std::string eleven_hours = Write("11h.vgm", Vgm(Waits(kTicksPerSecond * 11 * 3'600)));
  const test_support::ToolRun run = RunCommand("timeout 30 " + std::string(KYRN_OPLRENDER_PATH) +
                                               " " + eleven_hours + " " + full.string());
  EXPECT_EQ(run.code, 1) << "124 is the time-out: the render went on";
  EXPECT_EQ(run.err, "oplrender: " + full.string() + ": No space left on device\n");
}

// "--" ends the options: names that begin with "-" are IN and OUT.
TEST_F(OplRenderLimits, DoubleDashEndsTheOptions) {
  const std::vector<uint8_t> tune = Vgm({0x5A, 0x20, 0x01, 0x61, 0x00, 0x10, 0x66});
  Write("-tune.vgm", tune);
  const std::string cd = "cd " + dir_.string() + " && " + KYRN_OPLRENDER_PATH + " ";
  ASSERT_EQ(RunCommand(cd + "--raw ./-tune.vgm plain.raw").code, 0);
  struct Case {
    std::string args;
    int code;
    std::string file_or_message;
  };
  const Case cases[] = {
      {"--raw -- -tune.vgm -out.raw", 0, "-out.raw"},
      {"--raw -- -tune.vgm --raw", 0, "--raw"},
      {"-- --rate -tune.vgm", 1, "oplrender: --rate: No such file or directory"},
      {"--raw -tune.vgm x.raw", 2, "unknown option -tune.vgm"},
  };
  for (const Case& c : cases) {
    const test_support::ToolRun run = RunCommand(cd + c.args);
    EXPECT_EQ(run.code, c.code) << c.args << ": " << run.err;
    if (c.code == 0) {
      EXPECT_TRUE(Read(dir_ / c.file_or_message) == Read(dir_ / "plain.raw")) << c.args;
    } else {
      EXPECT_NE(run.err.find(c.file_or_message), std::string::npos) << c.args << ": " << run.err;
    }
  }
}

// Standard input down a real pipe is read twice like a file: once to learn the length, once to
// render; and the WAV, its header written first, down a pipe is the file's bytes.
TEST_F(OplRenderLimits, PipesInAndOutGiveTheFilesBytes) {
  std::vector<uint8_t> commands;
  for (int i = 0; i < 3'000; ++i) {
    commands.insert(commands.end(), {0x5A, 0xA0, static_cast<uint8_t>(i), 0x7F});
  }
  commands.push_back(0x66);
  const std::string vgz = WriteVgz("tune.vgz", {0x5A, 0x20, 0x21}, 10, commands);
  const fs::path file = dir_ / "file.wav";
  ASSERT_EQ(Run(vgz + " " + file.string()).code, 0);
  const std::string expected = Read(file);
  ASSERT_EQ(expected.size(), 44 + 2 * formats::NativeSampleOfTick(3'000 * 16, 3'579'545));
  const fs::path piped = dir_ / "piped.wav";
  // What comes down the pipe is held in an unlinked file in the temporary folder, or in memory
  // where there is no such folder.
  const std::string in_here = "TMPDIR=" + dir_.string() + " ";
  const std::string nowhere = "TMPDIR=" + (dir_ / "missing").string() + " ";
  for (const std::string& command :
       {"cat " + vgz + " | " + in_here + KYRN_OPLRENDER_PATH + " - " + piped.string(),
        "cat " + vgz + " | " + nowhere + KYRN_OPLRENDER_PATH + " - " + piped.string(),
        "gzip -dc " + vgz + " | " + nowhere + KYRN_OPLRENDER_PATH + " - " + piped.string(),
        std::string(KYRN_OPLRENDER_PATH) + " " + vgz + " - | cat >" + piped.string()}) {
    const test_support::ToolRun run = RunCommand("(" + command + ")");
    EXPECT_EQ(run.code, 0) << command << ": " << run.err;
    const std::string got = Read(piped);
    EXPECT_EQ(got.size(), expected.size()) << command;
    EXPECT_TRUE(got == expected) << command;
  }
}

// Memory does not follow the number of writes, the size a .vgz inflates to, or the length of the
// output: each costs what a stream of a few writes costs.
TEST_F(OplRenderLimits, MemoryStaysThatOfASmallStream) {
  const std::string in_here = "TMPDIR=" + dir_.string() + " ";
  const std::string small = Write("small.vgm", Vgm({0x5A, 0x20, 0x01, 0x66}));
  const auto [small_code, small_kib] = PeakMemory({small, "-"});
  ASSERT_EQ(small_code, 0);
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"4 million writes", {WriteVgz("writes.vgz", {0x5A, 0x00, 0x00}, 4'000'000, {0x66}), "-"}},
      {"a .vgz that inflates to 999 MiB of writes, just below what is read",
       {WriteVgz("hostile.vgz", {0x5A, 0x00, 0x00}, 349'000'000, {0x66}), "-"}},
      {"a .vgz that inflates to 256 MiB",
       {WriteVgz("block.vgz", {0x67, 0x66, 0x00, 0x00, 0x00, 0x00, 0x10}, 1,
                 [] {
                   std::vector<uint8_t> data(size_t{256} << 20, 0);
                   data.push_back(0x66);
                   return data;
                 }()),
        "-"}},
      {"ten million writes down a pipe, uncompressed",
       {"-c", "gzip -dc " + WriteVgz("piped.vgz", {0x5A, 0x00, 0x00}, 10'000'000, {0x66}) + " | " +
                  in_here + KYRN_OPLRENDER_PATH + " - -"}},
      {"64 MiB that do not compress down a pipe",
       {"-c", "cat " + Write("noise.vgm", Vgm(RandomDataBlock(size_t{64} << 20))) + " | " +
                  in_here + KYRN_OPLRENDER_PATH + " - -"}},
      {"a minute of output, resampled",
       {"--rate", "48000", Write("long.vgm", Vgm(Waits(kTicksPerSecond * 60))), "-"}},
  };
  for (const Case& c : cases) {
    const auto [code, kib] = c.args[0] == "-c" ? PeakMemory(c.args, "/bin/sh") : PeakMemory(c.args);
    EXPECT_EQ(code, 0) << c.what;
    EXPECT_LT(kib, small_kib + 16 * 1'024) << c.what << ": " << kib << " KiB against " << small_kib;
  }
}

}  // namespace
