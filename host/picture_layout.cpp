/*
 * Both fits try the full width first and fall back to the full height when the result is too tall,
 * then centre it with integer halves, so an odd leftover goes to the right or bottom.
 */
#include "host/picture_layout.h"

#include <algorithm>
#include <cmath>

namespace host {

// For 1920 x 1080 at 4:3, full width needs 1440 rows, so the height limits it: 1440 x 1080 at x =
// 240.
Rect FitPicture(int width, int height, double aspect) {
  if (width <= 0 || height <= 0) return {};
  int fitted_width = width;
  int fitted_height = static_cast<int>(std::lround(width / aspect));
  if (fitted_height > height) {
    fitted_height = height;
    fitted_width = static_cast<int>(std::lround(height * aspect));
  }
  fitted_width = std::clamp(fitted_width, 1, width);
  fitted_height = std::clamp(fitted_height, 1, height);
  return {(width - fitted_width) / 2, (height - fitted_height) / 2, fitted_width, fitted_height};
}

int PrescaleFactor(int target, int source, int max_factor) {
  if (source <= 0 || target <= source) return 1;
  // Rounds up: 1000 over 320 gives 4, unless the cap is lower. The inner max keeps clamp's bounds
  // in order for a cap below 1.
  return std::clamp((target + source - 1) / source, 1, std::max(1, max_factor));
}

CellLayout FitCells(int columns, int rows, double cell_aspect, double aspect) {
  if (columns <= 0 || rows <= 0) return {};
  // Written as a negation so that NaN also takes the default.
  if (!(cell_aspect > 0)) cell_aspect = 2.0;
  // A cell is 1 wide and cell_aspect high: the picture's columns / (rows * cell_aspect) must be
  // `aspect`.
  const double rows_per_column = 1.0 / (aspect * cell_aspect);
  int fitted_columns = columns;
  int fitted_rows = static_cast<int>(std::lround(columns * rows_per_column));
  if (fitted_rows > rows) {
    fitted_rows = rows;
    fitted_columns = static_cast<int>(std::lround(rows / rows_per_column));
  }
  fitted_columns = std::clamp(fitted_columns, 1, columns);
  fitted_rows = std::clamp(fitted_rows, 1, rows);
  return {(columns - fitted_columns) / 2, (rows - fitted_rows) / 2, fitted_columns, fitted_rows};
}

}  // namespace host
