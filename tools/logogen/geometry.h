// The letter shapes of the logo "KyRN", built from straight-edged polygons in logo pixels
// (x to the right, y down, the picture 320 x 114).
#pragma once

#include <vector>

namespace logogen {

struct Point {
  double x = 0;
  double y = 0;
};

// A closed polygon; a hole is cut out of everything solid once all solids are drawn.
struct Polygon {
  std::vector<Point> corners;
  bool hole = false;
};

// A straight line through `at` along `direction`, used to cut the ends of a stroke.
struct Line {
  Point at;
  Point direction;
};

// A stroke of constant width along the centre line from `from` to `to`, its two ends cut off by
// the lines `start_cut` and `end_cut` (a cut inside another stroke hides the joint).
Polygon Stroke(Point from, Point to, double width, Line start_cut, Line end_cut);

Line Horizontal(double y);
Line Vertical(double x);

// The four letters, placed in the picture: capital K, small y, capital R, capital N.
std::vector<Polygon> KyrnLetters();

}  // namespace logogen
