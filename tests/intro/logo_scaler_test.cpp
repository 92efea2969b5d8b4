// The logo scaler: 7-bit fixed-point nearest-neighbour sampling, the zero-size rule and the
// transparent index 64.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "intro/intro.h"
#include "platform/machine.h"

namespace intro_test {
namespace {

constexpr int kLogoColumns = assets::kLogoColumns;
constexpr int kLogoRows = assets::kLogoRows;
constexpr uint8_t kBackground = 7;

class LogoScalerTest : public ::testing::Test {
 protected:
  LogoScalerTest() : logo_(kLogoColumns * kLogoRows, 64), screen_(64'000, kBackground) {}

  // A fresh program over the test's logo, drawing into screen_.
  void Draw(uint16_t width, uint16_t height, uint16_t left, uint16_t top) {
    std::fill(screen_.begin(), screen_.end(), kBackground);
    intro::Intro program(machine_, intro::LogoPixels(logo_.data(), logo_.size()));
    program.WorkScreen = screen_.data();
    program.DrawScaledLogo(319, 113, width, height, left, top);
  }
  // Every source pixel opaque and telling of its place: column and row can be read back.
  void FillWithPlaces() {
    for (int row = 0; row < kLogoRows; ++row) {
      for (int column = 0; column < kLogoColumns; ++column) {
        logo_[column + row * kLogoColumns] = static_cast<uint8_t>(65 + (column + 7 * row) % 190);
      }
    }
  }
  uint8_t Source(int column, int row) const { return logo_[column + row * kLogoColumns]; }
  uint8_t Screen(int column, int row) const { return screen_[column + row * 320]; }
  int ChangedPixels() const {
    return static_cast<int>(
        std::count_if(screen_.begin(), screen_.end(), [](uint8_t v) { return v != kBackground; }));
  }

  platform::Machine machine_;
  std::vector<uint8_t> logo_;
  std::vector<uint8_t> screen_;
};

TEST_F(LogoScalerTest, ZeroSizeDrawsTheFourCornersAsATwoByTwoBlock) {
  logo_[0 + 0 * kLogoColumns] = 101;
  logo_[319 + 0 * kLogoColumns] = 102;
  logo_[0 + 113 * kLogoColumns] = 103;
  logo_[319 + 113 * kLogoColumns] = 104;
  Draw(0, 0, 160, 45);
  EXPECT_EQ(Screen(160, 45), 101);
  EXPECT_EQ(Screen(161, 45), 102);
  EXPECT_EQ(Screen(160, 46), 103);
  EXPECT_EQ(Screen(161, 46), 104);
  EXPECT_EQ(ChangedPixels(), 4);
}

TEST_F(LogoScalerTest, FullWidthShowsOneSourceColumnPerScreenColumn) {
  FillWithPlaces();
  Draw(319, 106, 0, 45);
  for (int r = 0; r <= 106; ++r) {
    for (int c = 0; c < 320; ++c) {
      ASSERT_EQ(Screen(c, 45 + r), Source(c, (136 * r) / 128)) << c << ", " << r;
    }
  }
  EXPECT_EQ(ChangedPixels(), 320 * 107);
}

TEST_F(LogoScalerTest, SamplingStartsAtTheFirstPixelAndEndsWithinTheLastOne) {
  FillWithPlaces();
  struct Case {
    uint16_t width, height;
    int last_source_column, last_source_row;  // sampled by the last screen column and row
  };
  const Case cases[] = {
      {150, 50, 318, 112},   // the orbit size: steps 272 and 289
      {1, 1, 319, 113},      // steps 40,832 and 14,464
      {3, 1, 318, 113},      // frame 160: 3 x 13,610 = 40,830, just short of 319
      {8, 2, 319, 113},      // frame 3
      {316, 105, 318, 112},  // frame 80: steps 129 and 137
  };
  for (const Case& c : cases) {
    Draw(c.width, c.height, 2, 20);
    EXPECT_EQ(Screen(2, 20), Source(0, 0)) << c.width << " x " << c.height;
    EXPECT_EQ(Screen(2 + c.width, 20 + c.height), Source(c.last_source_column, c.last_source_row))
        << c.width << " x " << c.height;
    EXPECT_EQ(ChangedPixels(), (c.width + 1) * (c.height + 1)) << c.width << " x " << c.height;
  }
}

TEST_F(LogoScalerTest, OnlyValuesAbove64AreDrawn) {
  struct Case {
    uint8_t value;
    bool drawn;
  };
  const Case cases[] = {{0, false}, {1, false},  {63, false}, {64, false},
                        {65, true}, {126, true}, {254, true}, {255, true}};
  for (const Case& c : cases) {
    std::fill(logo_.begin(), logo_.end(), c.value);
    Draw(319, 106, 0, 45);
    EXPECT_EQ(ChangedPixels(), c.drawn ? 320 * 107 : 0) << int{c.value};
  }
}

TEST_F(LogoScalerTest, ARectangleLeavingTheScreenIsCutAtItsEdges) {
  FillWithPlaces();
  Draw(150, 50, 300, 190);
  EXPECT_EQ(ChangedPixels(), 20 * 10);
  EXPECT_EQ(Screen(300, 190), Source(0, 0));
}

// One program keeps what it sampled from one draw to the next; whatever came before, each draw
// must match a fresh program's: the same size elsewhere, a rectangle cut at an edge to the same
// columns or rows with another step, a neighbouring size, the full width in between.
TEST_F(LogoScalerTest, EachDrawMatchesAFreshProgramsWhateverWasDrawnBefore) {
  FillWithPlaces();
  for (size_t i = 0; i < logo_.size(); i += 5) logo_[i] = 64;  // transparent pixels here and there
  struct Place {
    uint16_t width, height, left, top;
  };
  const Place places[] = {
      {150, 60, 125, 190}, {150, 50, 125, 190},  // cut to 10 rows: another step, fewer rows
      {150, 50, 125, 80},  {150, 50, 35, 35},    // the orbit's size, then elsewhere
      {150, 50, 300, 80},  {200, 50, 300, 80},   // cut to 20 columns: fewer columns, another step
      {150, 50, 125, 80},  {148, 49, 125, 80},  {319, 106, 0, 45}, {148, 49, 125, 80},
      {8, 2, 156, 45},     {12, 4, 154, 45},    {8, 2, 156, 45},   {0, 0, 160, 45},
  };

  std::vector<uint8_t> kept_screen(64'000);
  intro::Intro program(machine_, intro::LogoPixels(logo_.data(), logo_.size()));
  program.WorkScreen = kept_screen.data();
  for (const Place& p : places) {
    std::fill(kept_screen.begin(), kept_screen.end(), kBackground);
    program.DrawScaledLogo(319, 113, p.width, p.height, p.left, p.top);
    Draw(p.width, p.height, p.left, p.top);
    ASSERT_EQ(kept_screen, screen_)
        << p.width << " x " << p.height << " at " << p.left << ", " << p.top;
  }
}

}  // namespace
}  // namespace intro_test
