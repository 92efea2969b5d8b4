// The intro driver as a monitor sees it: the logo's timeline frame by frame, the fade on a key,
// the keyboard drained, the farewell line and the exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "tests/intro/intro_runner.h"

namespace intro_test {
namespace {

constexpr int kColumns = 320;
constexpr int kRows = 200;
constexpr uint8_t kTransparent = 64;
constexpr char kFarewell[] = "Loader by Velkoran - KyRN '96";

// A logo that is opaque everywhere: the drawn rectangle is then exactly the pixels above 64, so
// each frame shows the four arguments that the driver passed.
std::vector<uint8_t> OpaqueLogo() {
  std::vector<uint8_t> logo(assets::kLogoColumns * assets::kLogoRows);
  for (size_t i = 0; i < logo.size(); ++i) logo[i] = static_cast<uint8_t>(65 + i % 190);
  return logo;
}

struct Box {
  int left, top, right, bottom;  // inclusive; left > right when nothing is there
  bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& box) {
  return out << "(" << box.left << ", " << box.top << ")..(" << box.right << ", " << box.bottom
             << ")";
}

Box LogoBox(const std::vector<uint8_t>& frame) {
  Box box{kColumns, kRows, -1, -1};
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      if (frame[column + row * kColumns] <= kTransparent) continue;
      box = {std::min(box.left, column), std::min(box.top, row), std::max(box.right, column),
             std::max(box.bottom, row)};
    }
  }
  return box;
}

bool ShowsLogo(const std::vector<uint8_t>& frame) {
  return std::any_of(frame.begin(), frame.end(), [](uint8_t v) { return v > kTransparent; });
}

// The arguments of ComposeFrame in frame k (from 1), in the closed form of the timeline.
Box TimelineBox(int k) {
  int width, left, top = 45;
  if (k <= 80) {
    width = 4 * (k - 1);
    left = (320 - width) / 2;
  } else if (k == 81) {
    width = 319;
    left = 0;
  } else if (k <= 160) {
    width = 319 - 4 * (k - 81);
    left = 2 * (k - 81);
  } else {
    const int m = (k - 161) % 128;
    left = 80 + static_cast<int>(std::lround(45 * std::cos(0.05 * m)));
    top = 80 + static_cast<int>(std::lround(45 * std::sin(0.05 * m)));
    return {left, top, left + 150, top + 50};
  }
  const int height = k == 81 ? 106 : width / 3;
  // A width or height of 0 draws as 1: w + 1 columns and h + 1 rows.
  return {left, top, left + std::max(width, 1), top + std::max(height, 1)};
}

class TimelineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    logo_ = new std::vector<uint8_t>(OpaqueLogo());
    RunSetup setup;
    setup.logo = intro::LogoPixels(logo_->data(), logo_->size());
    setup.stop_after = 310;
    run_ = new RunResult(RunIntro(setup));
  }
  static void TearDownTestSuite() {
    delete run_;
    delete logo_;
  }
  // Frame k as the screen shows it: each frame is copied right after a retrace and seen at the
  // next one.
  static const std::vector<uint8_t>& Frame(int k) {
    return run_->refreshes.at(FirstDrawnRefresh(*run_) + k - 1).frame;
  }
  static std::vector<uint8_t>* logo_;
  static RunResult* run_;
};
std::vector<uint8_t>* TimelineTest::logo_ = nullptr;
RunResult* TimelineTest::run_ = nullptr;

TEST_F(TimelineTest, RunsUntilSwitchedOffWithoutAKey) {
  EXPECT_EQ(run_->exit_code, 124);
  EXPECT_EQ(run_->refreshes.size(), 310u);
  // Nothing is copied to the screen before the first retrace wait: refresh 1 is always blank.
  EXPECT_GE(FirstDrawnRefresh(*run_), 1u);
}

TEST_F(TimelineTest, KnownFramesAndOrbitPositions) {
  struct Case {
    int frame;
    Box box;
  };
  const Case cases[] = {
      {1, {160, 45, 161, 46}},     // width 0, height 0 drawn as 2 x 2
      {2, {158, 45, 162, 46}},     // width 4, height 1
      {3, {156, 45, 164, 47}},     // width 8, height 2
      {80, {2, 45, 318, 150}},     // width 316, height 105
      {81, {0, 45, 319, 151}},     // the only full-width frame: 320 x 107
      {82, {2, 45, 317, 150}},     // zoom-out starts at once: 315, 105
      {160, {158, 45, 161, 46}},   // width 3, height 1
      {161, {125, 80, 275, 130}},  // orbit n = 0
      {162, {125, 82, 275, 132}},  // n = 1
      {163, {125, 84, 275, 134}},  // n = 2
      {164, {124, 87, 274, 137}},  // n = 3
      {193, {79, 125, 229, 175}},  // n = 32
      {224, {35, 80, 185, 130}},   // n = 63: -45 + 80 in 16 bits
      {255, {79, 35, 229, 85}},    // n = 94
      {288, {125, 83, 275, 133}},  // n = 127
      {289, {125, 80, 275, 130}},  // n = 128: back to the start, no 129th position
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LogoBox(Frame(c.frame)), c.box) << "frame " << c.frame;
  }
}

TEST_F(TimelineTest, EveryFrameFollowsTheTimeline) {
  const int frames = static_cast<int>(run_->refreshes.size() - FirstDrawnRefresh(*run_));
  ASSERT_GT(frames, 161 + 128);
  for (int k = 1; k <= frames; ++k) {
    ASSERT_EQ(LogoBox(Frame(k)), TimelineBox(k)) << "frame " << k;
  }
}

TEST_F(TimelineTest, PaletteStaysTheBuiltInOneWithoutAKey) {
  const auto& palette = assets::IntroPalette;
  for (size_t i = 0; i < run_->refreshes.size(); ++i) {
    ASSERT_TRUE(std::equal(palette.begin(), palette.end(), run_->refreshes[i].dac.begin()))
        << "refresh " << i + 1;
  }
}

TEST(BuiltInLogoTest, FirstShowsInFrameThreeAndNotInFrame160) {
  RunSetup setup;
  setup.stop_after = 170;
  const RunResult run = RunIntro(setup);
  const size_t first = FirstDrawnRefresh(run);
  ASSERT_LT(first + 161, run.refreshes.size());
  auto frame = [&](int k) -> const std::vector<uint8_t>& {
    return run.refreshes[first + k - 1].frame;
  };
  // Frames 1, 2 and 160 sample only the logo's top and bottom rows, which are transparent.
  EXPECT_FALSE(ShowsLogo(frame(1)));
  EXPECT_FALSE(ShowsLogo(frame(2)));
  EXPECT_TRUE(ShowsLogo(frame(3)));
  EXPECT_TRUE(ShowsLogo(frame(81)));
  EXPECT_FALSE(ShowsLogo(frame(160)));
  EXPECT_TRUE(ShowsLogo(frame(161)));
}

// Distinct frames in the order the screen showed them, with the refresh of each first showing.
std::vector<size_t> FrameChanges(const RunResult& run) {
  std::vector<size_t> changes;
  for (size_t i = FirstDrawnRefresh(run); i < run.refreshes.size(); ++i) {
    if (changes.empty() || run.refreshes[i].frame != run.refreshes[changes.back()].frame) {
      changes.push_back(i);
    }
  }
  return changes;
}

// Frames shown before a key put in at refresh R (from 1): the frame copied after retrace R is the
// first to see it, and it appears at refresh R + 1.
size_t FramesBeforeKeyAt(const RunResult& run, uint64_t r) {
  return r - FirstDrawnRefresh(run);
}

uint8_t BrightestComponent(const std::array<uint8_t, 768>& dac) {
  return *std::max_element(dac.begin(), dac.end());
}

TEST(FadeTest, KeyWaitingAtTheStartGivesExactly64Frames) {
  RunSetup setup;
  setup.key_before_start = true;
  const RunResult run = RunIntro(setup);
  EXPECT_EQ(run.exit_code, 0);
  const std::vector<size_t> changes = FrameChanges(run);
  ASSERT_EQ(changes.size(), 64u);
  // Each fading frame waits for two retraces: shown at one, faded before the next.
  for (size_t k = 1; k < changes.size(); ++k) EXPECT_EQ(changes[k] - changes[k - 1], 2u);
  // Frame 1 appears in the built-in palette; every fade step takes one step off the brightest.
  EXPECT_EQ(run.refreshes[changes[0]].dac, assets::IntroPalette);
  for (size_t k = 0; k < changes.size(); ++k) {
    EXPECT_EQ(BrightestComponent(run.refreshes[changes[k]].dac), 63 - k) << "frame " << k + 1;
  }
  // The last refresh seen in mode 0x13 comes after 63 steps: all black.
  EXPECT_EQ(BrightestComponent(run.refreshes.back().dac), 0);
  EXPECT_EQ(run.refreshes.size(), changes.back() + 1);
}

TEST(FadeTest, KeyDuringTheZoomInLeavesTheLogoZooming) {
  std::vector<uint8_t> logo = OpaqueLogo();
  RunSetup setup;
  setup.logo = intro::LogoPixels(logo.data(), logo.size());
  constexpr uint64_t kKeyAt = 40;
  setup.at_refresh = [](platform::Machine& machine, uint64_t refresh) {
    if (refresh == kKeyAt) machine.PressKey(kSpaceKeyWord);
  };
  const RunResult run = RunIntro(setup);
  EXPECT_EQ(run.exit_code, 0);
  const std::vector<size_t> changes = FrameChanges(run);
  // The frames before the key, then the frame copied after its retrace and 63 more.
  const size_t before = FramesBeforeKeyAt(run, kKeyAt);
  ASSERT_LT(before, 80u);
  ASSERT_EQ(changes.size(), before + 64u);
  for (size_t k = 0; k < changes.size(); ++k) {
    ASSERT_EQ(LogoBox(run.refreshes[changes[k]].frame), TimelineBox(static_cast<int>(k) + 1))
        << "frame " << k + 1;
  }
  // The frame copied after the key's retrace is still shown in full colour.
  EXPECT_EQ(run.refreshes[changes[before]].dac, assets::IntroPalette);
  EXPECT_EQ(BrightestComponent(run.refreshes[changes[before] + 1].dac), 62);
}

TEST(ShutdownTest, EveryWaitingKeyIsRemovedAndTheFarewellWritten) {
  RunSetup setup;
  setup.at_refresh = [](platform::Machine& machine, uint64_t refresh) {
    if (refresh == 25) {
      machine.PressKey(0x4800);  // cursor up: character code 0
      machine.PressKey(0x3B00);  // F1
    }
    if (refresh == 40) {         // during the fade
      machine.PressKey(0x1E61);  // 'a'
      machine.PressKey(kSpaceKeyWord);
      machine.PressKey(0x1C0D);  // Enter
    }
  };
  const RunResult run = RunIntro(setup);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.own_exit_procedure_ran);
  EXPECT_FALSE(run.keys_waiting_at_exit);
  EXPECT_EQ(run.video_mode_at_end, intro::kTextMode);
  EXPECT_EQ(run.text_lines[0], kFarewell);
  for (size_t row = 1; row < run.text_lines.size(); ++row) EXPECT_EQ(run.text_lines[row], "");
  // A cursor key starts the fade like any other: 4 frames, then 64 fading ones.
  EXPECT_EQ(FrameChanges(run).size(), FramesBeforeKeyAt(run, 25) + 64u);
}

TEST(ShutdownTest, CtrlBreakStartsTheFadeAndEndsWith255AfterTheLine) {
  RunSetup setup;
  setup.at_refresh = [](platform::Machine& machine, uint64_t refresh) {
    if (refresh == 100) machine.PressCtrlBreak();
  };
  const RunResult run = RunIntro(setup);
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(run.text_lines[0], kFarewell);
  EXPECT_EQ(run.text_lines[1], "^C");
  EXPECT_TRUE(run.exit_procedures_ran);
  EXPECT_TRUE(run.own_exit_procedure_ran);
  EXPECT_FALSE(run.keys_waiting_at_exit);
  EXPECT_EQ(FrameChanges(run).size(), FramesBeforeKeyAt(run, 100) + 64u);
}

TEST(HeapTest, TooSmallForAScreenBufferEndsWith203) {
  struct Case {
    uint32_t heap_size;
    const char* what;
  };
  const Case cases[] = {
      {100'000, "room for StarLayer only"},
      {30'000, "room for neither"},
  };
  for (const Case& c : cases) {
    RunSetup setup;
    setup.heap_size = c.heap_size;
    const RunResult run = RunIntro(setup);
    EXPECT_EQ(run.exit_code, 203) << c.what;
    EXPECT_FALSE(run.error_output.empty()) << c.what;
    EXPECT_TRUE(run.exit_procedures_ran) << c.what;
    EXPECT_TRUE(run.own_exit_procedure_ran) << c.what;
    // The screen is left in mode 0x13 and nothing was drawn.
    EXPECT_EQ(run.video_mode_at_end, intro::kGraphicsMode) << c.what;
    EXPECT_EQ(FirstDrawnRefresh(run), run.refreshes.size()) << c.what;
  }
}

}  // namespace
}  // namespace intro_test
