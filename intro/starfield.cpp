// The 3-D starfield: 255 stars that fly toward the viewer, drawn into StarLayer in a grey that
// brightens as they come nearer. Every loop goes through the stars in index order.
#include <algorithm>
#include <array>

#include "intro/intro.h"

namespace intro {

namespace {

constexpr int16_t kProjectionScale = 320;  // the viewer's distance from the screen, in pixels
constexpr int16_t kCentreColumn = 160;
constexpr int16_t kCentreRow = 100;
constexpr int16_t kFarthestDepth = 255;
constexpr int16_t kDepthStep = 16;  // how much nearer a star comes each frame
constexpr uint16_t kBrightnessScale = 4096;
constexpr uint16_t kDimmestStar = 16;  // the grey ramp of the palette: 16..63
constexpr uint16_t kBrightestStar = 63;
constexpr uint8_t kErasedStar = 1;  // black in the palette, like 0

// Every depth a star can hold: InitStars sets 1..255, MoveStars only lowers Z and puts it back
// to 255 once it reaches 0 or less. The tables below are indexed by it.
constexpr int kDepths = kFarthestDepth + 1;

// floor(2^31 / depth) + 1 for depth 1..255 (entry 0 unused), which stands in for the division:
// with e = entry x depth - 2^31, 1 <= e <= depth, a product n (|n| <= 2^15, so |n| x e < 2^31)
// and |n| = q x depth + r (0 <= r < depth):
//   n >= 0: n x entry / 2^31 = q + (r + n x e / 2^31) / depth, the bracket below depth, so the
//           floor is q;
//   n < 0:  n x entry / 2^31 = -q - (r + |n| x e / 2^31) / depth, the bracket above 0 and below
//           depth, so the floor is -q - 1 and one more gives -q;
// both the quotient truncated toward zero. The starfield tests check it for every coordinate at
// every depth.
constexpr std::array<uint32_t, kDepths> kDepthReciprocals = [] {
  std::array<uint32_t, kDepths> reciprocals{};
  for (uint32_t depth = 1; depth < kDepths; ++depth) {
    reciprocals[depth] = static_cast<uint32_t>((uint64_t{1} << 31) / depth + 1);
  }
  return reciprocals;
}();

// A star's grey for each depth: 4096 / Z held within the grey ramp (entry 0 unused).
constexpr std::array<uint8_t, kDepths> kDepthColours = [] {
  std::array<uint8_t, kDepths> colours{};
  for (uint16_t depth = 1; depth < kDepths; ++depth) {
    colours[depth] = static_cast<uint8_t>(
        std::clamp(static_cast<uint16_t>(kBrightnessScale / depth), kDimmestStar, kBrightestStar));
  }
  return colours;
}();

// One axis of the projection in 16-bit arithmetic. The product keeps only its low 16 bits as a
// signed number: that wrap spreads the stars around the centre on all sides and is the effect's
// look (X = 200 gives -1,536, not 64,000). The quotient truncates toward zero, as a signed
// division does; a multiplication and a shift give it (see kDepthReciprocals).
uint16_t ProjectAxis(int16_t coordinate, int16_t depth, int16_t centre) {
  const auto product = static_cast<int16_t>(static_cast<int32_t>(coordinate) * kProjectionScale);
  const auto floor_quotient =
      static_cast<int32_t>((int64_t{product} * kDepthReciprocals[depth]) >> 31);
  const auto quotient = static_cast<int16_t>(floor_quotient + (product < 0 ? 1 : 0));
  return static_cast<uint16_t>(quotient + centre);
}

}  // namespace

void Intro::InitStars() {
  for (Star& star : Stars) {
    star.X = static_cast<int16_t>(pc_.Random(320));
    star.Y = static_cast<int16_t>(pc_.Random(200));
    star.Z = static_cast<int16_t>(pc_.Random(255) + 1);
  }
}

void Intro::ProjectStars() {
  for (int i = 0; i < kStarCount; ++i) {
    const Star& star = Stars[i];
    StarPositions[i].SX = ProjectAxis(star.X, star.Z, kCentreColumn);
    StarPositions[i].SY = ProjectAxis(star.Y, star.Z, kCentreRow);
  }
}

void Intro::PlotStars() {
  for (int i = 0; i < kStarCount; ++i) {
    const StarPos& pos = StarPositions[i];
    // Unsigned tests: a negative place is a large number and never visible; column 0 and row 0
    // are never drawn.
    if (pos.SX == 0 || pos.SX >= kScreenColumns || pos.SY == 0 || pos.SY >= kScreenRows) continue;
    StarLayer[pos.SX + pos.SY * kScreenColumns] = kDepthColours[Stars[i].Z];
  }
}

void Intro::EraseStars() {
  for (const StarPos& pos : StarPositions) {
    // Visible or not: an invisible star's offset lands somewhere else in the buffer, where the
    // erase colour is as black as the background.
    const auto offset = static_cast<uint16_t>(pos.SX + pos.SY * kScreenColumns);
    if (offset < kScreenBytes) StarLayer[offset] = kErasedStar;
  }
}

void Intro::MoveStars() {
  for (Star& star : Stars) {
    star.Z = static_cast<int16_t>(star.Z - kDepthStep);
    if (star.Z <= 0) star.Z = kFarthestDepth;  // passed the viewer: back to the far end
  }
}

}  // namespace intro
