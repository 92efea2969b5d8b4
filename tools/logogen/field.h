// Fine rasters of the letter shapes and their signed distance fields on the logo's pixel grid.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/memory.h"
#include "tools/logogen/geometry.h"

namespace logogen {

inline constexpr int kColumns = platform::kGraphicsColumns;  // the logo spans the screen
inline constexpr int kRows = 114;
// Fine cells per logo pixel along each axis: edges and distances are found at this resolution.
inline constexpr int kFine = 8;

// A coverage raster of kColumns * kFine by kRows * kFine cells, 1 inside the shape.
struct FineMask {
  int width = kColumns * kFine;
  int height = kRows * kFine;
  std::vector<uint8_t> cells = std::vector<uint8_t>(width * height, 0);
  bool Inside(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && cells[x + y * width] != 0;
  }
};

// Fills every cell whose centre lies in a solid polygon and in no hole.
FineMask Rasterize(const std::vector<Polygon>& polygons);

// The shape together with every copy of it moved by up to (dx, dy) fine cells along that line:
// the solid body that an extrusion toward (dx, dy) sweeps.
FineMask Sweep(const FineMask& mask, int dx, int dy);

// Distance in logo pixels from each logo pixel's centre to the shape's edge: negative inside,
// positive outside. Index column + row * kColumns.
std::vector<double> SignedDistance(const FineMask& mask);

}  // namespace logogen
