#include "tools/logogen/geometry.h"

#include <cmath>

namespace logogen {
namespace {

Point Add(Point a, Point b) {
  return {a.x + b.x, a.y + b.y};
}
Point Scale(Point a, double s) {
  return {a.x * s, a.y * s};
}

// Where the line through `at` along `direction` meets `cut`.
Point Meet(Point at, Point direction, Line cut) {
  const double cross = direction.x * cut.direction.y - direction.y * cut.direction.x;
  const double dx = cut.at.x - at.x;
  const double dy = cut.at.y - at.y;
  const double t = (dx * cut.direction.y - dy * cut.direction.x) / cross;
  return Add(at, Scale(direction, t));
}

// Letter metrics in picture rows. Capitals stand on the baseline from the cap line; the small y
// rises to the x-height and hangs down to the descender line.
constexpr double kCapLine = 7;
constexpr double kXHeight = 35;
constexpr double kBaseline = 85;
constexpr double kDescender = 102;
constexpr double kStem = 21;  // stroke width: thick enough to survive the orbit's 1:2 sampling

Polygon Box(double left, double top, double right, double bottom) {
  return {{{left, top}, {right, top}, {right, bottom}, {left, bottom}}, false};
}

// A box whose right-hand corners are cut at 45 degrees by `top_cut` and `bottom_cut`.
Polygon RightChamferedBox(double left, double top, double right, double bottom, double top_cut,
                          double bottom_cut, bool hole) {
  return {{{left, top},
           {right - top_cut, top},
           {right, top + top_cut},
           {right, bottom - bottom_cut},
           {right - bottom_cut, bottom},
           {left, bottom}},
          hole};
}

void LetterK(double left, double right, std::vector<Polygon>& out) {
  out.push_back(Box(left, kCapLine, left + kStem, kBaseline));
  // The arm runs from the top right corner down into the stem; the leg leaves the arm's middle
  // for the bottom right corner.
  const Point arm_top{right - 14, kCapLine};
  const Point arm_end{left + kStem / 2, kBaseline - 19};
  out.push_back(Stroke(arm_top, arm_end, kStem, Horizontal(kCapLine), Vertical(left + kStem / 2)));
  const Line arm_centre{arm_top, {arm_end.x - arm_top.x, arm_end.y - arm_top.y}};
  out.push_back(Stroke({left + 37, kCapLine + 39}, {right - 13, kBaseline}, kStem, arm_centre,
                       Horizontal(kBaseline)));
}

void LetterSmallY(double left, double right, std::vector<Polygon>& out) {
  // The long stroke from the top right down to the descender, and the short one from the top
  // left that joins it on the baseline.
  const Point long_top{right - 12, kXHeight};
  const Point long_end{left + 19, kDescender};
  out.push_back(Stroke(long_top, long_end, kStem, Horizontal(kXHeight), Horizontal(kDescender)));
  const Line long_centre{long_top, {long_end.x - long_top.x, long_end.y - long_top.y}};
  out.push_back(Stroke({left + 12, kXHeight}, {left + 32, kBaseline - 3}, kStem - 2,
                       Horizontal(kXHeight), long_centre));
}

void LetterR(double left, double right, std::vector<Polygon>& out) {
  out.push_back(Box(left, kCapLine, left + kStem, kBaseline));
  const double bowl_bottom = kCapLine + 50;
  out.push_back(RightChamferedBox(left, kCapLine, right - 4, bowl_bottom, 16, 16, /*hole=*/false));
  out.push_back(RightChamferedBox(left + kStem, kCapLine + 17, right - 24, bowl_bottom - 17, 6, 6,
                                  /*hole=*/true));
  out.push_back(Stroke({left + 42, bowl_bottom - 8}, {right - 12, kBaseline}, kStem,
                       Horizontal(bowl_bottom - 8), Horizontal(kBaseline)));
}

void LetterN(double left, double right, std::vector<Polygon>& out) {
  const double stem = kStem - 1;
  out.push_back(Box(left, kCapLine, left + stem, kBaseline));
  out.push_back(Box(right - stem, kCapLine, right, kBaseline));
  // The diagonal's outer edges meet the left stem's top left and the right stem's bottom right:
  // find the half width across a row, which depends on the slope it gives.
  const double rise = kBaseline - kCapLine;
  double half = kStem / 2;
  for (int i = 0; i < 20; ++i) {
    const double slope = (right - left - 2 * half) / rise;
    half = kStem / 2 * std::sqrt(1 + slope * slope);
  }
  out.push_back(Stroke({left + half, kCapLine}, {right - half, kBaseline}, kStem,
                       Horizontal(kCapLine), Horizontal(kBaseline)));
}

}  // namespace

Line Horizontal(double y) {
  return {{0, y}, {1, 0}};
}
Line Vertical(double x) {
  return {{x, 0}, {0, 1}};
}

Polygon Stroke(Point from, Point to, double width, Line start_cut, Line end_cut) {
  const Point along{to.x - from.x, to.y - from.y};
  const double length = std::sqrt(along.x * along.x + along.y * along.y);
  const Point side = Scale({-along.y / length, along.x / length}, width / 2);
  const Point left_edge = Add(from, side);
  const Point right_edge = Add(from, Scale(side, -1));
  return {{Meet(left_edge, along, start_cut), Meet(left_edge, along, end_cut),
           Meet(right_edge, along, end_cut), Meet(right_edge, along, start_cut)},
          false};
}

std::vector<Polygon> KyrnLetters() {
  std::vector<Polygon> letters;
  LetterK(10, 84, letters);
  LetterSmallY(89, 157, letters);
  LetterR(162, 232, letters);
  LetterN(237, 307, letters);
  return letters;
}

}  // namespace logogen
