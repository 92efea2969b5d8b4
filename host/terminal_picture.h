// The mode 0x13 picture as 24-bit colour half-block characters.
//
// Every cell shows two picture rows: the upper half block U+2580 in the upper row's colour on the
// lower row's colour. Each of these sub-pixels averages the PC pixels it covers in linear light,
// so a lone star stays visible when the picture shrinks to the terminal. Only cells whose two
// colours changed since the last frame are written again, and a colour or cursor sequence goes
// out only when it differs from the one the terminal already has.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/frame_store.h"
#include "host/picture_layout.h"

namespace host {

class TerminalPicture {
 public:
  // A new layout clears the screen and draws every cell at the next Render.
  void SetLayout(const CellLayout& layout);
  const CellLayout& Layout() const { return layout_; }

  // The escape sequences and characters that bring the terminal from the last rendered frame to
  // `frame` (empty when nothing changed). Text mode shows as a black picture.
  std::string Render(const Frame& frame);

 private:
  struct Span {
    int first = 0;
    int end = 0;  // one past the last
  };
  struct Cell {
    uint32_t upper = 0;
    uint32_t lower = 0;
    bool operator==(const Cell&) const = default;
  };

  uint32_t SubPixel(const Frame& frame, const Span& columns, const Span& rows) const;

  CellLayout layout_;
  std::vector<Span> column_spans_;  // per cell column: the PC columns it covers
  std::vector<Span> row_spans_;     // per sub-row: the PC rows it covers
  std::vector<Cell> shown_;
  bool redraw_all_ = true;
};

}  // namespace host
