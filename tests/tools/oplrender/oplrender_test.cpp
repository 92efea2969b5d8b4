// The oplrender tool as a user runs it: outputs, exit codes and one-line errors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "formats/gzip.h"
#include "formats/opl_render.h"
#include "formats/vgm.h"

namespace {

namespace fs = std::filesystem;

// Each test runs the built program through the shell in a scratch directory of its own. Write puts
// an input there, Run passes an argument string and collects exit code and standard error, and
// Read brings the output back as bytes. Expected samples come from calling the formats library in
// this process on the same Tune(), so the program is held to what the library renders. SetUp must
// make dir_ before any helper is used, and TearDown removes it with whatever the runs left.
class OplRender : public testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep directories apart when several test processes run at
    // once.
    dir_ =
        fs::temp_directory_path() / ("oplrender_" + std::to_string(::getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs oplrender with `args`; returns its exit code, standard error in *error.
  int Run(const std::string& args, std::string* error = nullptr) {
    const fs::path err = dir_ / "stderr.txt";
    // The shell parses this string, so `args` may carry redirections such as "- - <in >out".
    // Nothing is quoted here: each path in `args` must be a single shell word.
    const std::string command =
        std::string(KYRN_OPLRENDER_PATH) + " " + args + " 2>" + err.string();
    const int status = std::system(command.c_str());
    std::ifstream in(err);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (error != nullptr) *error = text;
    // StreamsAreWrittenInPlaceAndNeverReplaced compares the full listing of dir_, so the captured
    // text must not stay behind.
    fs::remove(err);
    // -1 stands for a command that did not exit normally or could not be started; it matches no
    // exit code the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path path = dir_ / name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a run can read it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }

  // A file that cannot be opened reads as empty, so a comparison of two Read results needs another
  // check that there was output.
  std::vector<uint8_t> Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // A short two-note stream.
  std::vector<uint8_t> Tune() {
    // The first number of each entry is a time in samples at 44,100 a second, in rising order: the
    // second note's writes begin at 6,005, right after the write at 6,000.
    const std::vector<formats::VgmWrite> writes = {
        {0, 0x20, 0x01},     {0, 0x23, 0x21},     {0, 0x40, 0x10},     {0, 0x60, 0xF3},
        {0, 0x63, 0xF2},     {0, 0x80, 0x44},     {0, 0x83, 0x36},     {0, 0xC0, 0x06},
        {0, 0xA0, 0x44},     {0, 0xB0, 0x32},     {6'000, 0xB0, 0x12}, {6'005, 0xA0, 0x81},
        {6'005, 0xB0, 0x31}, {12'000, 0xB0, 0x11}};
    // The length of 20,000 runs 8,000 samples past the last write. WavAtTheNativeRateOrResampled
    // derives its frame counts from this number, so change both together.
    return formats::BuildVgm(writes, 20'000);
  }

  fs::path dir_;
};

TEST_F(OplRender, RawOutputIsTheNativeSamplesAndNothingElse) {
  const fs::path in = Write("tune.vgm", Tune());
  ASSERT_EQ(Run("--raw " + in.string() + " " + (dir_ / "out.raw").string()), 0);
  const std::vector<int16_t> expected = formats::RenderVgm(formats::ParseVgm(Tune()));
  const std::vector<uint8_t> raw = Read(dir_ / "out.raw");
  // Exactly two bytes per sample leaves no room for a header or a trailer.
  ASSERT_EQ(raw.size(), 2 * expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    // The low byte comes first whatever the host's byte order: 0x34 0x12 gives 0x1234, and 0xFF
    // 0xFF gives 65,535, which the cast turns into -1.
    ASSERT_EQ(static_cast<int16_t>(raw[2 * i] | raw[2 * i + 1] << 8), expected[i]) << i;
  }
}

TEST_F(OplRender, WavAtTheNativeRateOrResampled) {
  const fs::path in = Write("tune.vgm", Tune());
  struct Case {
    std::string options;
    int rate;
  };
  // All three rounds write the same out.wav, so the later ones also have to replace an existing
  // file.
  for (const Case& c :
       {Case{"", 49'716}, Case{"--rate 44100 ", 44'100}, Case{"--rate 22050 ", 22'050}}) {
    const fs::path out = dir_ / "out.wav";
    ASSERT_EQ(Run(c.options + in.string() + " " + out.string()), 0) << c.options;
    // libsndfile wants the format field to be zero when a file is opened for reading, hence the
    // braces.
    SF_INFO info{};
    SNDFILE* file = sf_open(out.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << c.options;
    sf_close(file);
    EXPECT_EQ(info.samplerate, c.rate);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // 20,000 samples at 44,100 a second become about 22,547 frames at 49,716, 20,000 at 44,100 and
    // 10,000 at 22,050; the margin of 2 frames takes up rounding.
    EXPECT_NEAR(double(info.frames), 20'000.0 * c.rate / 44'100, 2) << c.options;
  }
}

// The gzip header at the front survives and the trailer is lost, so the failure is one of data
// ending early, not of an unknown format.
std::vector<uint8_t> CutInHalf(std::vector<uint8_t> bytes) {
  bytes.resize(bytes.size() / 2);
  return bytes;
}

// A .vgz, from a file or from standard input, renders exactly as the VGM it holds.
TEST_F(OplRender, CompressedAndPipedInputRenderAlike) {
  const fs::path vgm = Write("tune.vgm", Tune());
  const fs::path vgz = Write("tune.vgz", formats::Gzip(Tune()));
  ASSERT_EQ(Run(vgm.string() + " " + (dir_ / "a.wav").string()), 0);
  const std::vector<uint8_t> expected = Read(dir_ / "a.wav");
  std::string error;
  for (const std::string& args : {vgz.string() + " " + (dir_ / "b.wav").string(),
                                  "- " + (dir_ / "b.wav").string() + " <" + vgz.string(),
                                  "- - <" + vgm.string() + " >" + (dir_ / "b.wav").string()}) {
    EXPECT_EQ(Run(args, &error), 0) << args << ": " << error;
    EXPECT_EQ(Read(dir_ / "b.wav"), expected) << args;
  }
}

// The pipe a user builds: oplrender IN - | sox. sox must read the stream as a whole WAV.
TEST_F(OplRender, WavDownAPipeIsReadBySox) {
  if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "no sox";
  const fs::path vgz = Write("tune.vgz", formats::Gzip(Tune()));
  const fs::path flac = dir_ / "out.flac";
  // Without pipefail the pipeline's status would be that of sox alone, and a failing oplrender
  // could pass. bash is named because the shell behind system() need not know that option.
  const std::string command = "bash -c 'set -o pipefail; " + std::string(KYRN_OPLRENDER_PATH) +
                              " " + vgz.string() + " - | sox -t wav - " + flac.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  SF_INFO info{};
  SNDFILE* file = sf_open(flac.c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  sf_close(file);
  // A pipe cannot be rewound to correct a header afterwards; an equal frame count shows that sox
  // took in every sample.
  EXPECT_EQ(info.frames,
            static_cast<sf_count_t>(formats::RenderVgm(formats::ParseVgm(Tune())).size()));
}

// A WAV or raw samples on standard output are refused when that is a terminal, as gzip refuses
// to write compressed data there: nothing reaches the screen, one line says why, exit 1.
TEST_F(OplRender, BinaryOutputIsNotWrittenToATerminal) {
  const fs::path in = Write("tune.vgm", Tune());
  for (const std::string& option : {std::string(), std::string("--raw ")}) {
    SCOPED_TRACE(option);
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process.
    const int controller = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(controller, 0);
    ASSERT_EQ(::grantpt(controller), 0);
    ASSERT_EQ(::unlockpt(controller), 0);
    const std::string terminal = ::ptsname(controller);
    // Held open until the run is over, so that the reader sees the end only then.
    const int held = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
    std::string screen;
    std::thread reader([&] {
      char chunk[4096];
      // On Linux, read on the controller fails once the last descriptor of the terminal side is
      // closed, and that ends the loop.
      for (ssize_t got; (got = ::read(controller, chunk, sizeof chunk)) > 0;) {
        screen.append(chunk, static_cast<size_t>(got));
      }
    });
    std::string error;
    // Run sends standard error to its own file, so only standard output can reach the terminal.
    const int code = Run(option + in.string() + " - >" + terminal, &error);
    ::close(held);
    // The join has to come after `held` is closed, or the reader would wait forever, and before
    // the controller is closed, since the thread still reads from it. `screen` may be looked at
    // only from here on.
    reader.join();
    ::close(controller);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(screen, "");
    EXPECT_EQ(error, "oplrender: -: will not write binary data to a terminal\n");
  }
}

TEST_F(OplRender, HelpAndVersionGoToStandardOutput) {
  for (const std::string& args : {std::string("--help"), std::string("--version")}) {
    const fs::path out = dir_ / "out.txt";
    std::string error;
    EXPECT_EQ(Run(args + " >" + out.string(), &error), 0) << args;
    EXPECT_EQ(error, "");
    const std::vector<uint8_t> text = Read(out);
    const std::string shown(text.begin(), text.end());
    EXPECT_NE(shown.find(args == "--help" ? "Exit status" : "oplrender (KyRN '96 intro) "),
              std::string::npos)
        << shown;
  }
}

TEST_F(OplRender, BadInputAndUsageGiveOneLineAndAnExitCode) {
  std::vector<uint8_t> cut = Tune();
  // Only the end is missing, so the file still starts as a VGM and must fail as truncated, while
  // the 300 equal bytes of `not_vgm` fail as no VGM at all.
  cut.resize(cut.size() - 5);
  std::vector<uint8_t> not_vgm(300, 0x41);
  const fs::path out = dir_ / "out.wav";
  struct Case {
    std::string args;
    int exit_code;
    std::string message_part;
  };
  // Building the table writes all the inputs before the first run. The usage cases name files a
  // and b that do not exist and still expect 2, so options are judged before files are opened. The
  // long tune is 44,100 * 3,600 * 13 = 2,063,880,000 samples, 13 hours against a limit of 12.
  const Case cases[] = {
      {"", 2, "IN OUT"},
      {Write("a.vgm", Tune()).string(), 2, "IN OUT"},
      {"--bogus a b", 2, "unknown option"},
      {"--rate fast a b", 2, "--rate"},
      {"--raw --rate 44100 a b", 2, "native rate"},
      {(dir_ / "none.vgm").string() + " " + out.string(), 1,
       (dir_ / "none.vgm").string() + ": No such file or directory"},
      {dir_.string() + " " + out.string(), 1, dir_.string() + ": Is a directory"},
      {Write("empty.vgm", {}).string() + " " + out.string(), 1, "empty.vgm: not a VGM file"},
      {Write("cut.vgz", CutInHalf(formats::Gzip(Tune()))).string() + " " + out.string(), 1,
       "cut.vgz: not a readable .vgz: gzip: the compressed data ends too soon"},
      {Write("cut.vgm", cut).string() + " " + out.string(), 1, "truncated"},
      {Write("text.vgm", not_vgm).string() + " " + out.string(), 1, "not a VGM"},
      {Write("ok.vgm", Tune()).string() + " " + (dir_ / "no" / "out.wav").string(), 1,
       "oplrender: " + (dir_ / "no" / "out.wav").string() + ": No such file or directory\n"},
      {Write("long.vgm", formats::BuildVgm({}, uint64_t{44'100} * 3'600 * 13)).string() + " " +
           out.string(),
       1, "the output would last 13 h 0 min; oplrender renders up to 12 hours"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(Run(c.args, &error), c.exit_code) << c.args;
    EXPECT_NE(error.find(c.message_part), std::string::npos) << c.args << ": " << error;
    EXPECT_EQ(error.substr(0, 10), "oplrender:") << c.args;
    // A failure on a file is one line in all; a usage error adds the hint as a further line.
    if (c.exit_code == 1) {
      EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << c.args << ": " << error;
    } else {
      EXPECT_NE(error.find("\nTry 'oplrender --help'.\n"), std::string::npos) << c.args;
    }
    // Neither a finished nor a partial output may remain after a failure; since the cases share
    // this path, a leftover would also fail the cases after it.
    EXPECT_FALSE(fs::exists(out)) << c.args;
    EXPECT_FALSE(fs::exists(dir_ / "out.wav.partial")) << c.args;
  }
}

// An output that is not a regular file is written in place and stays what it was: a FIFO gets
// the same WAV bytes as a file would, a device node of our own stays that device, and "-" is
// standard output.
TEST_F(OplRender, StreamsAreWrittenInPlaceAndNeverReplaced) {
  const fs::path in = Write("tune.vgm", Tune());
  const fs::path file = dir_ / "out.wav";
  ASSERT_EQ(Run(in.string() + " " + file.string()), 0);
  const std::vector<uint8_t> wav = Read(file);
  // A plain PCM WAV header takes 44 bytes, so more than that means samples are present and the
  // comparisons below are not between empty files.
  ASSERT_GT(wav.size(), 44u);

  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::vector<uint8_t> from_fifo;
  // Opening a FIFO waits for the other end, so the reading side needs its own thread; Read returns
  // when the writer closes.
  std::thread reader([&] { from_fifo = Read(fifo); });
  std::string error;
  const int fifo_exit = Run(in.string() + " " + fifo.string(), &error);
  if (fifo_exit != 0) {
    // oplrender may not have opened the pipe: this open and close ends the reader.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    // With no reader left, a non-blocking open for writing fails instead of waiting, so fd is
    // negative if the thread has already finished.
    if (fd >= 0) ::close(fd);
  }
  reader.join();
  EXPECT_EQ(fifo_exit, 0) << error;
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(from_fifo, wav);

  const fs::path piped = dir_ / "piped.wav";
  EXPECT_EQ(Run(in.string() + " - >" + piped.string(), &error), 0) << error;
  EXPECT_EQ(Read(piped), wav);

  const fs::path node = dir_ / "null-device";
  // Making a device node usually takes privileges. Without them the test is skipped here, after
  // the FIFO and standard output checks have run. On Linux, character device 1, 3 is the null
  // device.
  if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "cannot make a device node: " << std::strerror(errno);
  }
  EXPECT_EQ(Run("--raw " + in.string() + " " + node.string(), &error), 0) << error;
  struct stat after {};
  // lstat describes the directory entry itself, so a regular file or link put in the node's place
  // would show.
  ASSERT_EQ(::lstat(node.c_str(), &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_rdev, makedev(1, 3));

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order, so the names are sorted before the comparison; the
  // exact list also rules out leftover temporary files.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"fifo", "null-device", "out.wav", "piped.wav", "tune.vgm"}));
}

}  // namespace
