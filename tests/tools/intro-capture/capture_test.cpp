// intro-capture end to end: the program run on a temporary folder, its images and text screen.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include "formats/vgm.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "assets/assets.h"
#include "formats/indexed_png.h"

namespace intro_test {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int exit_code = -1;
  std::string standard_error;
};

class CaptureTest : public ::testing::Test {
 protected:
  CaptureTest() {
    dir_ = fs::temp_directory_path() /
           ("intro-capture-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  ~CaptureTest() override { fs::remove_all(dir_); }

  Outcome Capture(const std::string& arguments, const fs::path& out_dir) {
    const fs::path error_file = fs::temp_directory_path() / (dir_.filename().string() + ".err");
    const std::string command = std::string(INTRO_CAPTURE_PATH) + " " + arguments + " '" +
                                out_dir.string() + "' 2>'" + error_file.string() + "'";
    const int status = std::system(command.c_str());
    Outcome outcome;
    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(error_file);
    std::stringstream text;
    text << in.rdbuf();
    outcome.standard_error = text.str();
    fs::remove(error_file);
    return outcome;
  }
  Outcome Capture(const std::string& arguments) { return Capture(arguments, dir_); }

  size_t Images() const {
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      count += entry.path().extension() == ".png";
    }
    return count;
  }
  formats::IndexedImage Image(int refresh) const {
    char name[32];
    std::snprintf(name, sizeof name, "refresh-%05d.png", refresh);
    formats::IndexedImage image;
    std::string error;
    EXPECT_TRUE(formats::ReadIndexedPng((dir_ / name).string(), image, error)) << error;
    return image;
  }
  static bool Blank(const formats::IndexedImage& image) {
    return std::all_of(image.pixels.begin(), image.pixels.end(), [](uint8_t v) { return v == 0; });
  }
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

std::array<uint8_t, 768> WidenedPalette(const std::array<uint8_t, 768>& dac) {
  std::array<uint8_t, 768> palette{};
  for (size_t i = 0; i < dac.size(); ++i)
    palette[i] = static_cast<uint8_t>((dac[i] << 2) | (dac[i] >> 4));
  return palette;
}

TEST_F(CaptureTest, StopsAfterTheRefreshesAskedForWithIndexedImages) {
  const Outcome outcome = Capture("--refreshes 40");
  EXPECT_EQ(outcome.exit_code, 124);
  EXPECT_EQ(outcome.standard_error,
            "kyrn-intro-capture: switched off after 40 refreshes (--refreshes); "
            "the files are in " +
                dir_.string() + "\n");
  // The music's tag names the intro.
  const formats::VgmStream vgm = formats::ReadVgmFile(dir_ / "opl.vgm");
  ASSERT_TRUE(vgm.tag.has_value());
  EXPECT_EQ(vgm.tag->title, "KyRN '96 loader intro");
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
  EXPECT_EQ(Images(), static_cast<size_t>(first + 126));
  EXPECT_EQ(FirstTextLine(), "Loader by Velkoran - KyRN '96");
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
  EXPECT_EQ(Images(), static_cast<size_t>(r + 127));
  const formats::IndexedImage at_r = Image(r), next = Image(r + 1), after = Image(r + 2);
  // R + 1 shows the new frame still in full colour; R + 2 the same frame one step darker.
  EXPECT_NE(next.pixels, at_r.pixels);
  EXPECT_EQ(next.palette, at_r.palette);
  EXPECT_EQ(after.pixels, next.pixels);
  EXPECT_EQ(after.palette[255 * 3], (62 << 2) | (62 >> 4));  // white, one step down
}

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
  const Outcome outcome = Capture("--heap 100000 --refreshes 10");
  EXPECT_EQ(outcome.exit_code, 203);
  EXPECT_FALSE(outcome.standard_error.empty());
}

TEST_F(CaptureTest, BadArgumentsGetOneUsageLineAndExitCode2) {
  const char* cases[] = {
      "--key-at",  // followed by OUTDIR: not a number
      "--key-at -1",  "--refreshes 12x", "--heap 99999999999",
      "--frobnicate", "--no-chip=1",     "extra-folder",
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
  EXPECT_FALSE(fs::exists(dir_));
}

TEST_F(CaptureTest, HelpExplainsEveryExitCodeAndVersionNamesThePackage) {
  struct Case {
    std::string argument;
    std::vector<std::string> parts;
  } cases[] = {
      {"--help",
       {"Usage: kyrn-intro-capture [OPTION]... OUTDIR", "--refreshes N", "--key-at R", "124",
        "Exit status"}},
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
}

TEST_F(CaptureTest, EarlierImagesAreReplacedNotLeftBehind) {
  ASSERT_EQ(Capture("--refreshes 6").exit_code, 124);
  // What a crashed run leaves: its temporaries go, the user's own files stay.
  for (const char* name : {"refresh-00009.png.partial-a1b2c3", "notes.txt.partial-a1b2c3"}) {
    std::ofstream(dir_ / name) << "x";
  }
  ASSERT_EQ(Capture("--refreshes 2").exit_code, 124);
  EXPECT_EQ(Images(), 2u);
  EXPECT_FALSE(fs::exists(dir_ / "refresh-00009.png.partial-a1b2c3"));
  EXPECT_TRUE(fs::exists(dir_ / "notes.txt.partial-a1b2c3"));
}

}  // namespace
}  // namespace intro_test
