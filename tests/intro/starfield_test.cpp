// The starfield's 16-bit projection, depth colours, erase writes and depth cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "intro/intro.h"
#include "platform/machine.h"

namespace intro_test {
namespace {

constexpr size_t kScreenBytes = 64'000;
constexpr uint8_t kGuard = 0xEE;  // bytes behind StarLayer that no write may reach

class StarfieldTest : public ::testing::Test {
 protected:
  StarfieldTest() : layer_(65'536, 0), program_(machine_) {
    std::fill(layer_.begin() + kScreenBytes, layer_.end(), kGuard);
    program_.StarLayer = layer_.data();
  }
  // Every star at the same place, so that whichever is plotted last shows.
  void SetAllStars(intro::Star star) { program_.Stars.fill(star); }
  void SetAllPositions(intro::StarPos pos) { program_.StarPositions.fill(pos); }
  uint8_t Pixel(int column, int row) const { return layer_[column + row * 320]; }
  bool GuardIntact() const {
    return std::all_of(layer_.begin() + kScreenBytes, layer_.end(),
                       [](uint8_t v) { return v == kGuard; });
  }

  platform::Machine machine_;
  std::vector<uint8_t> layer_;
  intro::Intro program_;
};

TEST_F(StarfieldTest, ProjectionWrapsIn16Bits) {
  struct Case {
    int16_t x, y, z;
    uint16_t sx, sy;
  };
  const Case cases[] = {
      {0, 0, 1, 160, 100},
      {0, 0, 7, 160, 100},
      {0, 0, 255, 160, 100},
      // 200 x 320 = 64,000 wraps to -1,536: -219 + 160 = -59, 65,477 unsigned.
      {200, 0, 7, 65'477, 100},
      {102, 102, 255, 288, 228},      // 32,640: the largest product right of (below) the centre
      {103, 103, 255, 33, 65'509},    // -32,576: -127 (toward zero, not -128); 100 - 127 = -27
      {204, 199, 1, 65'440, 63'780},  // -256 and -1,856 at depth 1
      {205, 0, 1, 224, 100},          // 65,600 wraps to 64: right again
      {307, 0, 64, 671, 100},         // 32,704: 160 + 511
      {308, 0, 64, 65'188, 100},      // -32,512: 160 - 508 = -348
      {319, 0, 255, 160 - 113, 100},  // -28,992
  };
  for (const Case& c : cases) {
    SetAllStars({c.x, c.y, c.z});
    program_.ProjectStars();
    EXPECT_EQ(program_.StarPositions[0].SX, c.sx) << c.x << ", " << c.y << ", " << c.z;
    EXPECT_EQ(program_.StarPositions[0].SY, c.sy) << c.x << ", " << c.y << ", " << c.z;
  }
}

TEST_F(StarfieldTest, NearerStarsAreBrighter) {
  struct Case {
    int16_t z;
    uint8_t colour;
  };
  const Case cases[] = {{1, 63},  {15, 63},  {16, 63},  {17, 63}, {65, 63},
                        {66, 62}, {128, 32}, {200, 20}, {255, 16}};
  for (const Case& c : cases) {
    SetAllStars({0, 0, c.z});
    program_.ProjectStars();
    program_.PlotStars();
    EXPECT_EQ(Pixel(160, 100), c.colour) << "Z = " << c.z;
  }
}

// The projection and the grey are worked out without dividing; these check them against the
// 16-bit divisions for every coordinate a star can hold, at every depth it can hold (1..255:
// InitStars sets those and MoveStars keeps Z there).
TEST_F(StarfieldTest, EveryCoordinateAtEveryDepthProjectsAsThe16BitDivision) {
  for (int z = 1; z <= 255; ++z) {
    for (int first = -32'768; first <= 32'767; first += intro::kStarCount) {
      for (int i = 0; i < intro::kStarCount; ++i) {
        const auto c = static_cast<int16_t>(first + i);  // the last block wraps to the first
        program_.Stars[i] = {c, c, static_cast<int16_t>(z)};
      }
      program_.ProjectStars();
      for (int i = 0; i < intro::kStarCount; ++i) {
        const int16_t c = program_.Stars[i].X;
        const auto product = static_cast<int16_t>(c * 320);
        const auto quotient = static_cast<int16_t>(product / z);
        ASSERT_EQ(program_.StarPositions[i].SX, static_cast<uint16_t>(quotient + 160))
            << c << " at " << z;
        ASSERT_EQ(program_.StarPositions[i].SY, static_cast<uint16_t>(quotient + 100))
            << c << " at " << z;
      }
    }
  }
}

TEST_F(StarfieldTest, EveryDepthGivesTheGreyOf4096OverZ) {
  for (int z = 1; z <= 255; ++z) {
    SetAllStars({0, 0, static_cast<int16_t>(z)});
    program_.ProjectStars();
    program_.PlotStars();
    EXPECT_EQ(Pixel(160, 100), std::clamp(4096 / z, 16, 63)) << "Z = " << z;
  }
}

TEST_F(StarfieldTest, OnlyPlacesInsideTheScreenAreDrawnAndColumnAndRowZeroNever) {
  struct Case {
    uint16_t sx, sy;
    bool drawn;
  };
  const Case cases[] = {
      {1, 1, true},      {319, 199, true},     {160, 100, true},
      {0, 100, false},   {160, 0, false},      {320, 100, false},
      {160, 200, false}, {65'477, 100, false}, {100, 65'535, false},
  };
  for (const Case& c : cases) {
    std::fill(layer_.begin(), layer_.begin() + kScreenBytes, 0);
    SetAllStars({0, 0, 255});
    SetAllPositions({c.sx, c.sy});
    program_.PlotStars();
    const auto drawn = std::count(layer_.begin(), layer_.begin() + kScreenBytes, 16);
    EXPECT_EQ(drawn, c.drawn ? 1 : 0) << c.sx << ", " << c.sy;
    if (c.drawn) {
      EXPECT_EQ(Pixel(c.sx, c.sy), 16);
    }
    EXPECT_TRUE(GuardIntact());
  }
}

TEST_F(StarfieldTest, EraseWritesColourOneAtThe16BitOffsetOrSkipsIt) {
  struct Case {
    uint16_t sx, sy;
    int offset;  // -1: skipped
  };
  const Case cases[] = {
      {160, 100, 32'160},
      {65'477, 100, 31'941},  // the invisible star at X = 200, Z = 7: row 99, column 261
      {0, 0, 0},              // column 0 and row 0 get erase writes only
      {319, 199, 63'999},
      {0, 200, -1},  // 64,000: skipped
      {65'535, 0, -1},
      {100, 65'535, -1},  // row -1: 65,316, skipped
  };
  for (const Case& c : cases) {
    std::fill(layer_.begin(), layer_.begin() + kScreenBytes, 0);
    SetAllPositions({c.sx, c.sy});
    program_.EraseStars();
    const auto ones = std::count(layer_.begin(), layer_.begin() + kScreenBytes, 1);
    if (c.offset < 0 || c.offset >= static_cast<int>(kScreenBytes)) {
      EXPECT_EQ(ones, 0) << c.sx << ", " << c.sy;
    } else {
      EXPECT_EQ(ones, 1) << c.sx << ", " << c.sy;
      EXPECT_EQ(layer_[c.offset], 1) << c.sx << ", " << c.sy;
    }
    EXPECT_TRUE(GuardIntact());
  }
}

TEST_F(StarfieldTest, DepthComesNearerBy16AndWrapsToTheFarEnd) {
  struct Case {
    int16_t z, next;
  };
  const Case cases[] = {{255, 239}, {32, 16}, {17, 1}, {16, 255}, {15, 255}, {1, 255}};
  for (const Case& c : cases) {
    SetAllStars({123, 45, c.z});
    program_.MoveStars();
    EXPECT_EQ(program_.Stars[0].Z, c.next) << "Z = " << c.z;
    EXPECT_EQ(program_.Stars[0].X, 123);
    EXPECT_EQ(program_.Stars[0].Y, 45);
  }
}

// The whole cycle on a random field, frame after frame: only 0s and 1s are left behind, the
// random positions stay in range, and from frame 17 on the field repeats every 16 frames.
TEST(StarfieldCycleTest, RandomFieldLeavesOnlyErasedStarsAndRepeatsEvery16Frames) {
  platform::Machine machine;
  std::vector<uint8_t> layer(64'000, 0);
  intro::Intro program(machine);
  program.StarLayer = layer.data();
  machine.Run([&] {
    machine.Randomize();
    program.InitStars();
  });
  for (const intro::Star& star : program.Stars) {
    ASSERT_TRUE(star.X >= 0 && star.X <= 319 && star.Y >= 0 && star.Y <= 199 && star.Z >= 1 &&
                star.Z <= 255);
  }
  std::array<intro::Star, intro::kStarCount> at_frame_17{};
  int visible_stars = 0;
  for (int frame = 1; frame <= 48; ++frame) {
    if (frame == 17) at_frame_17 = program.Stars;
    if (frame == 33) {
      for (int i = 0; i < intro::kStarCount; ++i) ASSERT_EQ(program.Stars[i].Z, at_frame_17[i].Z);
    }
    program.ProjectStars();
    program.PlotStars();
    visible_stars += static_cast<int>(
        std::count_if(layer.begin(), layer.end(), [](uint8_t v) { return v >= 16; }));
    program.EraseStars();
    ASSERT_TRUE(std::all_of(layer.begin(), layer.end(), [](uint8_t v) { return v <= 1; }))
        << "frame " << frame;
    program.MoveStars();
  }
  EXPECT_GT(visible_stars, 0);
}

}  // namespace
}  // namespace intro_test
