#include "tools/logogen/field.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace logogen {
namespace {

// "No target cell on this line": far beyond any real squared distance, small enough that
// adding a squared cell index to it loses nothing.
constexpr double kFar = 1e12;

// Squared distance transform of one line (Felzenszwalb and Huttenlocher's lower envelope of
// parabolas): out[q] = min over p of (q - p)^2 + in[p].
void DistanceLine(const std::vector<double>& in, std::vector<double>& out) {
  const int n = static_cast<int>(in.size());
  std::vector<int> apex(n);
  std::vector<double> bound(n + 1);
  const auto meet = [&](int q, int p) {
    return ((in[q] + double(q) * q) - (in[p] + double(p) * p)) / (2.0 * q - 2.0 * p);
  };
  int k = 0;
  apex[0] = 0;
  bound[0] = -std::numeric_limits<double>::infinity();
  bound[1] = std::numeric_limits<double>::infinity();
  for (int q = 1; q < n; ++q) {
    double s = meet(q, apex[k]);
    while (s <= bound[k]) {
      --k;
      s = meet(q, apex[k]);
    }
    ++k;
    apex[k] = q;
    bound[k] = s;
    bound[k + 1] = std::numeric_limits<double>::infinity();
  }
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (bound[k + 1] < q) ++k;
    const double d = q - apex[k];
    out[q] = d * d + in[apex[k]];
  }
}

// Squared distance in fine cells from every cell to the nearest cell with cells[i] == target.
std::vector<double> SquaredDistanceTo(const FineMask& mask, uint8_t target) {
  const int w = mask.width;
  const int h = mask.height;
  std::vector<double> grid(w * h);
  for (int i = 0; i < w * h; ++i) grid[i] = mask.cells[i] == target ? 0 : kFar;
  std::vector<double> in(h), out(h);
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) in[y] = grid[x + y * w];
    DistanceLine(in, out);
    for (int y = 0; y < h; ++y) grid[x + y * w] = out[y];
  }
  in.resize(w);
  out.resize(w);
  for (int y = 0; y < h; ++y) {
    std::copy(grid.begin() + y * w, grid.begin() + (y + 1) * w, in.begin());
    DistanceLine(in, out);
    std::copy(out.begin(), out.end(), grid.begin() + y * w);
  }
  return grid;
}

}  // namespace

FineMask Rasterize(const std::vector<Polygon>& polygons) {
  FineMask solid;
  FineMask holes;
  std::vector<double> crossings;
  for (int row = 0; row < solid.height; ++row) {
    const double y = (row + 0.5) / kFine;
    for (const Polygon& polygon : polygons) {
      crossings.clear();
      const size_t n = polygon.corners.size();
      for (size_t i = 0; i < n; ++i) {
        const Point a = polygon.corners[i];
        const Point b = polygon.corners[(i + 1) % n];
        if ((a.y <= y) != (b.y <= y))
          crossings.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
      }
      std::sort(crossings.begin(), crossings.end());
      FineMask& target = polygon.hole ? holes : solid;
      for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
        // Cells whose centre x lies in [from, to).
        const int first = std::max(0, static_cast<int>(std::ceil(crossings[i] * kFine - 0.5)));
        const int last =
            std::min(solid.width, static_cast<int>(std::ceil(crossings[i + 1] * kFine - 0.5)));
        for (int col = first; col < last; ++col) target.cells[col + row * solid.width] = 1;
      }
    }
  }
  for (size_t i = 0; i < solid.cells.size(); ++i) solid.cells[i] &= !holes.cells[i];
  return solid;
}

FineMask Sweep(const FineMask& mask, int dx, int dy) {
  FineMask swept = mask;
  const int steps = std::max(std::abs(dx), std::abs(dy));
  for (int step = 1; step <= steps; ++step) {
    const int ox = dx * step / steps;
    const int oy = dy * step / steps;
    for (int y = 0; y < mask.height; ++y) {
      for (int x = 0; x < mask.width; ++x) {
        if (mask.Inside(x - ox, y - oy)) swept.cells[x + y * mask.width] = 1;
      }
    }
  }
  return swept;
}

std::vector<double> SignedDistance(const FineMask& mask) {
  const std::vector<double> to_inside = SquaredDistanceTo(mask, 1);
  const std::vector<double> to_outside = SquaredDistanceTo(mask, 0);
  std::vector<double> field(kColumns * kRows);
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      // The pixel centre falls between four fine cells; the distance is the mean of theirs, each
      // measured from cell centre to the edge half a cell before the nearest cell across it.
      double sum = 0;
      for (int fy = 0; fy < 2; ++fy) {
        for (int fx = 0; fx < 2; ++fx) {
          const int x = col * kFine + kFine / 2 - 1 + fx;
          const int y = row * kFine + kFine / 2 - 1 + fy;
          const int i = x + y * mask.width;
          sum += mask.cells[i] != 0 ? -(std::sqrt(to_outside[i]) - 0.5)
                                    : std::sqrt(to_inside[i]) - 0.5;
        }
      }
      field[col + row * kColumns] = sum / 4 / kFine;
    }
  }
  return field;
}

}  // namespace logogen
