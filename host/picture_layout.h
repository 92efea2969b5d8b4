// Where the 320 x 200 picture goes on a host surface: a window's pixels or a terminal's cells.
//
// The mode 0x13 picture fills a 4:3 monitor, so its pixels are 5 wide to 6 high; with square
// pixels it is 8:5. Both front ends fit the largest picture of that shape into what the host
// gives them, centred, with black borders around it.
#pragma once

#include <cstdint>

namespace host {

inline constexpr double kMonitorAspect = 4.0 / 3.0;          // width / height as on the PC
inline constexpr double kSquarePixelAspect = 320.0 / 200.0;  // one host pixel per PC pixel

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// A window's 32-bit pixels as the CPU draws them: `width` x `height`, rows `pitch` bytes apart.
struct Canvas {
  uint32_t* pixels = nullptr;
  int pitch = 0;
  int width = 0;
  int height = 0;
  bool fresh = false;  // made anew (first use, a new size): nothing shown on it yet
};

// The largest rectangle of `aspect` (width / height) inside `width` x `height`, centred. At
// least 1 x 1 when the surface has any area; all zero for an empty surface.
Rect FitPicture(int width, int height, double aspect);

// The integer factor by which the picture is first enlarged with nearest-neighbour sampling
// before the smooth scaling to `target` pixels: the smallest multiple of `source` that reaches
// `target`, so that the smooth step only ever shrinks a little and the pixels stay sharp.
int PrescaleFactor(int target, int source, int max_factor);

// A picture drawn with half-block characters: every cell shows two picture rows (upper half in
// the foreground colour, lower half in the background colour).
struct CellLayout {
  int column = 0;  // first cell, from 0
  int row = 0;
  int columns = 0;  // cells across
  int rows = 0;     // cells down; the picture has 2 * rows sub-rows
  bool operator==(const CellLayout&) const = default;
};

// Fits the picture into a terminal of `columns` x `rows` cells whose cells are `cell_aspect`
// times as high as wide (about 2 on most terminals), keeping `aspect` on the glass.
CellLayout FitCells(int columns, int rows, double cell_aspect, double aspect);

}  // namespace host
