// intro-capture end to end: the program run on a temporary folder, its images and text screen.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include "formats/vgm.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "assets/assets.h"
#include "formats/indexed_png.h"

namespace intro_test {
namespace {

namespace fs = std::filesystem;

// Starts the real program through the shell, then judges it by its exit code, its standard error
// and the files in a folder of the test's own. A test runs Capture first; the helpers that read
// images and text look into that folder afterwards. The exit code tells how a run ended: 0 after a
// key, 255 after a break, 124 at the refresh limit, 203 with too small a heap, 2 for bad
// arguments. Timing is checked by counting images, since each refresh leaves one numbered file.
struct Outcome {
  int exit_code = -1;
  std::string standard_error;
};

class CaptureTest : public ::testing::Test {
 protected:
  // The folder is named and cleared but not created: some tests check that it still does not exist
  // after the run. The process id and the test name keep runs side by side apart.
  CaptureTest() {
    dir_ = fs::temp_directory_path() /
           ("intro-capture-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  ~CaptureTest() override { fs::remove_all(dir_); }

  Outcome Capture(const std::string& arguments, const fs::path& out_dir) {
    // Beside the folder, not in it: the shell opens this file before the program starts, when the
    // folder may not exist yet, and an extra file would upset the count of outputs.
    const fs::path error_file = fs::temp_directory_path() / (dir_.filename().string() + ".err");
    // The arguments are unquoted so that the shell splits them into words. The folder comes last,
    // so an option at the end that lacks its value takes the folder for it.
    const std::string command = std::string(INTRO_CAPTURE_PATH) + " " + arguments + " '" +
                                out_dir.string() + "' 2>'" + error_file.string() + "'";
    const int status = std::system(command.c_str());
    Outcome outcome;
    // The result of system is a wait status, not an exit code: on Linux, exit code 2 arrives as
    // 512. The -1 lies outside 0 to 255, so it cannot be mistaken for a real code.
    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(error_file);
    std::stringstream text;
    text << in.rdbuf();
    outcome.standard_error = text.str();
    fs::remove(error_file);
    return outcome;
  }
  Outcome Capture(const std::string& arguments) { return Capture(arguments, dir_); }

  // Needs the folder to exist, as the iterator throws otherwise. The extension starts at the last
  // dot, so a name such as "refresh-00009.png.partial-a1b2c3" is not counted.
  size_t Images() const {
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      count += entry.path().extension() == ".png";
    }
    return count;
  }
  // Images are numbered from 1 with five digits: refresh 7 is "refresh-00007.png". A failed read
  // marks the test as failed but does not stop it, because a fatal assertion cannot be used in a
  // function that returns a value.
  formats::IndexedImage Image(int refresh) const {
    char name[32];
    std::snprintf(name, sizeof name, "refresh-%05d.png", refresh);
    formats::IndexedImage image;
    std::string error;
    EXPECT_TRUE(formats::ReadIndexedPng((dir_ / name).string(), image, error)) << error;
    return image;
  }
  // Looks at colour indices, not colours: a frame faded to black by its palette is still not
  // blank. An image without pixels counts as blank.
  static bool Blank(const formats::IndexedImage& image) {
    return std::all_of(image.pixels.begin(), image.pixels.end(), [](uint8_t v) { return v == 0; });
  }
  // Gives one past the last image when all of them are blank, so a caller that then reads that
  // image gets a failed read.
  int FirstDrawnImage() const {
    const int images = static_cast<int>(Images());
    for (int refresh = 1; refresh <= images; ++refresh) {
      if (!Blank(Image(refresh))) return refresh;
    }
    return images + 1;
  }
  std::string FirstTextLine() const {
    std::ifstream in(dir_ / "text.txt");
    std::string line;
    std::getline(in, line);
    return line;
  }

  fs::path dir_;
};

// Widens 6-bit colour components to 8 bits by repeating their top two bits at the bottom, so that
// 0 stays 0 and 63 becomes 252 + 3 = 255. Components must be at most 63; the cast would cut off
// higher bits.
std::array<uint8_t, 768> WidenedPalette(const std::array<uint8_t, 768>& dac) {
  std::array<uint8_t, 768> palette{};
  for (size_t i = 0; i < dac.size(); ++i)
    palette[i] = static_cast<uint8_t>((dac[i] << 2) | (dac[i] >> 4));
  return palette;
}

TEST_F(CaptureTest, StopsAfterTheRefreshesAskedForWithIndexedImages) {
  // Without a key the limit is the run's normal end: no word, and 0 for `set -e`.
  const Outcome outcome = Capture("--refreshes 40");
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.standard_error, "");
  // The music's tag names the intro, and the program that made it by its installed name.
  const formats::VgmStream vgm = formats::ReadVgmFile(dir_ / "opl.vgm");
  ASSERT_TRUE(vgm.tag.has_value());
  EXPECT_EQ(vgm.tag->title, "KyRN '96 loader intro");
  EXPECT_EQ(vgm.tag->converter.rfind("kyrn-intro-capture (", 0), 0u) << vgm.tag->converter;
  EXPECT_EQ(Images(), 40u);
  for (const char* name : {"text.txt", "audio.wav", "opl.vgm"}) {
    EXPECT_TRUE(fs::exists(dir_ / name)) << name;
  }
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 40 + 3);
  const formats::IndexedImage image = Image(40);
  EXPECT_EQ(image.width, 320);
  EXPECT_EQ(image.height, 200);
  ASSERT_TRUE(image.aspect.has_value());
  EXPECT_EQ(*image.aspect, (formats::PixelAspect{6, 5}));  // pixels per unit: 5 wide, 6 high
  EXPECT_EQ(image.palette, WidenedPalette(assets::IntroPalette));
  // Refresh 1 comes before the first frame: a blank screen. Later ones show the stars.
  EXPECT_TRUE(Blank(Image(1)));
  const formats::IndexedImage last = Image(40);
  EXPECT_TRUE(
      std::any_of(last.pixels.begin(), last.pixels.end(), [](uint8_t v) { return v >= 16; }));
}

TEST_F(CaptureTest, KeyAtTheStartGives64FramesAndTheFarewell) {
  const Outcome outcome = Capture("--key-at 0 --no-chip");
  EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_error;
  // Blank refreshes during start-up, then 64 fading frames of two refreshes each, the last one
  // seen once before the switch to text mode.
  const int first = FirstDrawnImage();
  // 63 frames seen twice and one seen once make 127 images, numbered from first to first + 126.
  EXPECT_EQ(Images(), static_cast<size_t>(first + 126));
  EXPECT_EQ(FirstTextLine(), "Loader by Velkoran - KyRN '96");
  // The fade has not begun in the first drawn frame; by the last image every palette entry is
  // black.
  EXPECT_EQ(Image(first).palette, WidenedPalette(assets::IntroPalette));
  const formats::IndexedImage last = Image(static_cast<int>(Images()));
  EXPECT_TRUE(
      std::all_of(last.palette.begin(), last.palette.end(), [](uint8_t v) { return v == 0; }));
}

TEST_F(CaptureTest, KeyAtRIsFirstSeenByTheFrameCopiedAfterRetraceR) {
  const int r = 30;
  // Without the chip no replay tick runs in the timer interrupt: with the music, a tick that
  // spans the whole of a retrace makes the program miss it (as on the real machine), and a
  // frame then stays for one refresh more.
  const Outcome outcome = Capture("--no-chip --key-at " + std::to_string(r));
  EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_error;
  // R images up to the key, then the same 127 as in the test above: 30 + 127 = 157.
  EXPECT_EQ(Images(), static_cast<size_t>(r + 127));
  // Three refreshes in a row separate the two changes: pixels change from R to R + 1, the palette
  // only from R + 1 to R + 2.
  const formats::IndexedImage at_r = Image(r), next = Image(r + 1), after = Image(r + 2);
  // R + 1 shows the new frame still in full colour; R + 2 the same frame one step darker.
  EXPECT_NE(next.pixels, at_r.pixels);
  EXPECT_EQ(next.palette, at_r.palette);
  EXPECT_EQ(after.pixels, next.pixels);
  // Entry 255 starts at byte 765, its first component. One step takes it from 63 to 62, which
  // widens to 248 + 3 = 251.
  EXPECT_EQ(after.palette[255 * 3], (62 << 2) | (62 >> 4));  // white, one step down
}

// No refresh limit is given, so the break alone ends the run. The farewell line is still printed,
// ahead of the caret line.
TEST_F(CaptureTest, BreakEndsWith255AndTheCaretLine) {
  const Outcome outcome = Capture("--break-at 10");
  EXPECT_EQ(outcome.exit_code, 255);
  std::ifstream in(dir_ / "text.txt");
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_EQ(first, "Loader by Velkoran - KyRN '96");
  EXPECT_EQ(second, "^C");
}

TEST_F(CaptureTest, SmallHeapGivesTheIntrosExitCode203) {
  // With enough memory this run would end with 124 after 10 refreshes; 203 shows that the heap ran
  // out first.
  const Outcome outcome = Capture("--heap 100000 --refreshes 10");
  EXPECT_EQ(outcome.exit_code, 203);
  EXPECT_FALSE(outcome.standard_error.empty());
}

TEST_F(CaptureTest, ALimitBeforeTheScriptedKeysEffectEndsWith124AndSaysSo) {
  struct Case {
    std::string arguments;
    std::string limit;
  } cases[] = {
      {"--key-at 30 --refreshes 40", "40 refreshes"},  // the fade takes 128 refreshes
      {"--refreshes 1 --break-at 1", "1 refresh"},     // the break goes in at the last one
      {"--key-at 1990", "2000 refreshes"},             // the default limit
  };
  for (const Case& c : cases) {
    const Outcome outcome = Capture("--no-chip " + c.arguments);
    EXPECT_EQ(outcome.exit_code, 124) << c.arguments;
    EXPECT_EQ(outcome.standard_error, "kyrn-intro-capture: switched off after " + c.limit +
                                          " (--refreshes), before the intro ended; the files "
                                          "are in " +
                                          dir_.string() + "\n")
        << c.arguments;
  }
}

TEST_F(CaptureTest, ALongLimitNamesTheImagesWithTheDigitsItNeedsAndDropsOtherNames) {
  fs::create_directories(dir_);
  std::ofstream(dir_ / "refresh-00001.png") << "an earlier run's";
  // A key at the start ends the intro long before the limit.
  const Outcome outcome = Capture("--no-chip --key-at 0 --refreshes 100000");
  ASSERT_EQ(outcome.exit_code, 0) << outcome.standard_error;
  EXPECT_FALSE(fs::exists(dir_ / "refresh-00001.png"));
  EXPECT_TRUE(fs::exists(dir_ / "refresh-000001.png"));
  EXPECT_TRUE(fs::exists(dir_ / ("refresh-000" + std::to_string(Images()) + ".png")));
}

TEST_F(CaptureTest, AnOutdirAfterDoubleDashMayBeginWithADash) {
  const fs::path out = dir_ / "-out";
  fs::create_directories(dir_);
  const std::string command =
      "cd '" + dir_.string() + "' && " + INTRO_CAPTURE_PATH + " --refreshes 2 -- -out 2>/dev/null";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(fs::exists(out / "refresh-00002.png"));
}

TEST_F(CaptureTest, ASignalStopsTheRunWithOneLineTheImagesSoFarAndNoTemporary) {
  struct Case {
    int signal_number;
    const char* name;
  } cases[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}};
  for (const Case& c : cases) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const fs::path error_file = dir_.string() + ".err";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int err = ::open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(err, STDERR_FILENO);
      ::execl(INTRO_CAPTURE_PATH, INTRO_CAPTURE_PATH, dir_.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Well into the run (the whole of it takes several seconds), then the signal.
    for (int wait = 0; wait < 3000 && !fs::exists(dir_ / "refresh-00050.png"); ++wait) {
      ::usleep(10'000);
    }
    ::kill(child, c.signal_number);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal_number) << c.name;

    std::ifstream in(error_file);
    std::stringstream text;
    text << in.rdbuf();
    fs::remove(error_file);
    const size_t images = Images();
    ASSERT_GE(images, 50u) << c.name;
    EXPECT_LT(images, 2000u) << c.name;
    char last[32];
    std::snprintf(last, sizeof last, "refresh-%05zu.png", images);
    EXPECT_EQ(text.str(), "kyrn-intro-capture: stopped by " + std::string(c.name) + " after " +
                              std::to_string(images) + " refreshes; refresh-00001.png to " + last +
                              " are in " + dir_.string() +
                              "; text.txt, audio.wav, opl.vgm are not written\n");
    // Every image up to the last is whole; nothing else is there.
    EXPECT_EQ(Image(static_cast<int>(images)).width, 320) << c.name;
    EXPECT_EQ(
        static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator())),
        images)
        << c.name;
  }
}

// Once the PC is off, the end files may wait for ever (a FIFO with no reader): a signal still
// ends the program then, as it would any other.
TEST_F(CaptureTest, ASignalEndsARunThatWaitsOnAFifoWithNoReader) {
  fs::create_directories(dir_);
  ASSERT_EQ(::mkfifo((dir_ / "opl.vgm").c_str(), 0644), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::execl(INTRO_CAPTURE_PATH, INTRO_CAPTURE_PATH, "--refreshes", "2", dir_.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // audio.wav comes just before opl.vgm: from then on the program waits on the FIFO.
  for (int wait = 0; wait < 3000 && !fs::exists(dir_ / "audio.wav"); ++wait) ::usleep(10'000);
  ::usleep(100'000);
  ::kill(child, SIGTERM);
  int status = 0;
  pid_t ended = 0;
  for (int wait = 0; wait < 1000 && ended == 0; ++wait) {
    ended = ::waitpid(child, &status, WNOHANG);
    if (ended == 0) ::usleep(10'000);
  }
  if (ended == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "a SIGTERM did not end the program waiting on the FIFO";
  }
  EXPECT_TRUE(fs::is_fifo(dir_ / "opl.vgm"));
}

// audio.wav and opl.vgm as FIFOs, read one after the other as the end files come: each gets its
// whole file, the bytes of a capture into plain files, though both were made as the run went.
TEST_F(CaptureTest, MusicFilesThatAreFifosGetTheWholeFilesInTheirOrder) {
  const fs::path plain = dir_ / "plain";
  const fs::path fifos = dir_ / "fifos";
  ASSERT_EQ(Capture("--key-at 60", plain).exit_code, 0);
  fs::create_directories(fifos);
  for (const char* name : {"audio.wav", "opl.vgm"}) {
    ASSERT_EQ(::mkfifo((fifos / name).c_str(), 0644), 0);
  }
  const std::string read_in_order =
      "cat '" + (fifos / "audio.wav").string() + "' >'" + (dir_ / "audio.wav").string() +
      "' && cat '" + (fifos / "opl.vgm").string() + "' >'" + (dir_ / "opl.vgm").string() + "'";
  const std::string command = "timeout 120 sh -c \"(" + read_in_order + ") & " +
                              INTRO_CAPTURE_PATH + " --key-at 60 '" + fifos.string() +
                              "' && wait\"";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const char* name : {"audio.wav", "opl.vgm"}) {
    const auto read = [](const fs::path& path) {
      std::ifstream in(path, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string expected = read(plain / name);
    EXPECT_GT(expected.size(), 1'000u) << name;
    EXPECT_TRUE(read(dir_ / name) == expected) << name;
    EXPECT_TRUE(fs::is_fifo(fifos / name)) << name;
  }
}

// The music files are made as the run goes: a run ten times as long takes no more memory (one
// that kept its writes and rendered the sound at the end grew 4 MB every 1,000 refreshes).
TEST_F(CaptureTest, ALongerRunTakesNoMoreMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer holds freed memory back: the peak follows what was allocated";
#endif
  const auto peak_kib = [this](int refreshes) {
    const fs::path out = dir_ / std::to_string(refreshes);
    const pid_t child = ::fork();
    if (child == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDERR_FILENO);
      const std::string limit = std::to_string(refreshes);
      ::execl(INTRO_CAPTURE_PATH, INTRO_CAPTURE_PATH, "--refreshes", limit.c_str(), out.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << refreshes;
    fs::remove_all(out);
    return usage.ru_maxrss;
  };
  const long short_run = peak_kib(300);
  const long long_run = peak_kib(3'000);
  EXPECT_LT(long_run, short_run + 4'096) << short_run << " KiB, then " << long_run << " KiB";
}

// Standard error a terminal: the progress line, redrawn in place and cleared at the end. (Not a
// terminal, as in every other test here, it stays silent.)
TEST_F(CaptureTest, ATerminalSeesTheProgressLineClearedAtTheEnd) {
  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execl(INTRO_CAPTURE_PATH, INTRO_CAPTURE_PATH, "--refreshes", "400", dir_.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string shown;
  char buffer[4096];
  for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, n);
  ::close(terminal);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  EXPECT_NE(shown.find("/400 refreshes, "), std::string::npos) << shown;
  EXPECT_TRUE(shown.ends_with("\r\x1b[K")) << shown;
  EXPECT_EQ(Images(), 400u);
}

TEST_F(CaptureTest, BadArgumentsGetOneUsageLineAndExitCode2) {
  const char* cases[] = {
      "--key-at",  // followed by OUTDIR: not a number
      "--key-at -1",
      "--refreshes 12x",
      "--heap 99999999999",
      "--frobnicate",
      "--no-chip=1",
      "extra-folder",
      // Keys the limit makes unreachable: refused before anything runs.
      "--key-at 99999999999",
      "--refreshes 5 --key-at 6",
      "--break-at 2001",
  };
  for (const char* arguments : cases) {
    const Outcome outcome = Capture(arguments);
    EXPECT_EQ(outcome.exit_code, 2) << arguments;
    EXPECT_EQ(std::count(outcome.standard_error.begin(), outcome.standard_error.end(), '\n'), 2)
        << arguments << ": " << outcome.standard_error;
    EXPECT_EQ(outcome.standard_error.rfind("kyrn-intro-capture: ", 0), 0u) << arguments;
    EXPECT_NE(outcome.standard_error.find("\nTry 'kyrn-intro-capture --help'.\n"),
              std::string::npos)
        << arguments;
  }
  // A bad value with a terminal's escape in it is shown escaped, never sent as a command.
  const Outcome escaped = Capture("--key-at='x\x1b]2;y\a'");
  EXPECT_EQ(escaped.exit_code, 2);
  EXPECT_NE(escaped.standard_error.find("bad value for --key-at: 'x\\033]2;y\\007'"),
            std::string::npos)
      << escaped.standard_error;
  EXPECT_EQ(escaped.standard_error.find('\x1b'), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_));
}

TEST_F(CaptureTest, HelpExplainsEveryExitCodeAndVersionNamesThePackage) {
  struct Case {
    std::string argument;
    std::vector<std::string> parts;
  } cases[] = {
      {"--help",
       {"Usage: kyrn-intro-capture [OPTION]... OUTDIR", "--refreshes N", "--key-at R", "124",
        "Exit status", "128 + N", "the images so far stay"}},
      {"--version", {"kyrn-intro-capture (KyRN '96 intro) "}},
  };
  for (const Case& c : cases) {
    const fs::path out = dir_.string() + ".out";
    const std::string command =
        std::string(INTRO_CAPTURE_PATH) + " " + c.argument + " >'" + out.string() + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.argument;
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    fs::remove(out);
    for (const std::string& part : c.parts) {
      EXPECT_NE(text.str().find(part), std::string::npos) << c.argument << ": " << part;
    }
  }
  EXPECT_FALSE(fs::exists(dir_));
}

TEST_F(CaptureTest, UnwritableFolderIsAClearErrorWithNothingWritten) {
  fs::create_directories(dir_);
  std::ofstream(dir_ / "plain-file") << "not a folder";
  const Outcome outcome = Capture("--refreshes 3", dir_ / "plain-file" / "out");
  EXPECT_NE(outcome.exit_code, 0);
  EXPECT_NE(outcome.exit_code, 124);
  EXPECT_NE(outcome.standard_error.find("plain-file"), std::string::npos) << outcome.standard_error;
  EXPECT_EQ(Images(), 0u);

  // A name with a terminal's escape in it is shown escaped, never sent as a command.
  const Outcome escaped = Capture("--refreshes 3", dir_ / "plain-file" / "out\x1b]2;x\a");
  EXPECT_EQ(escaped.exit_code, 1);
  EXPECT_NE(escaped.standard_error.find("out\\033]2;x\\007"), std::string::npos)
      << escaped.standard_error;
  EXPECT_EQ(escaped.standard_error.find('\x1b'), std::string::npos);
}

TEST_F(CaptureTest, EarlierImagesAreReplacedNotLeftBehind) {
  ASSERT_EQ(Capture("--refreshes 6").exit_code, 0);
  // What a crashed run leaves: its temporaries go, the user's own files stay.
  for (const char* name : {"refresh-00009.png.partial-a1b2c3", "notes.txt.partial-a1b2c3"}) {
    std::ofstream(dir_ / name) << "x";
  }
  ASSERT_EQ(Capture("--refreshes 2").exit_code, 0);
  EXPECT_EQ(Images(), 2u);
  EXPECT_FALSE(fs::exists(dir_ / "refresh-00009.png.partial-a1b2c3"));
  EXPECT_TRUE(fs::exists(dir_ / "notes.txt.partial-a1b2c3"));
}

}  // namespace
}  // namespace intro_test
