// The mode 0x13 picture as coloured block characters.
//
// Every cell shows two picture rows. Each of these sub-pixels averages the PC pixels it covers in
// linear light, so a lone star stays visible when the picture shrinks to the terminal. Only cells
// whose own pixels changed are looked at, and only cells whose colours moved further than the
// keep distance from what the terminal shows are written. Which colours and glyphs they are drawn
// with, and in which order, is a PenPlan (terminal_pens.h): a colour once set serves every cell
// it passes for, wherever that is, before it changes. Cursor moves and colours each go out in
// their shortest form (terminal_sequences.h), and each frame is one synchronized update (mode
// 2026), so a terminal that knows it shows the frame whole.
//
// Colours are 24-bit where the terminal offers it, else the nearest of the 256-colour palette.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/frame_store.h"
#include "host/picture_layout.h"
#include "host/terminal_pens.h"
#include "host/terminal_sequences.h"

namespace host {

class TerminalPicture {
 public:
  explicit TerminalPicture(TerminalColours colours = TerminalColours::kTrueColour)
      : colours_(colours) {}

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
  using Cell = CellColours;  // what the terminal shows in a cell
  struct Place {
    int row = 0;
    int column = 0;
  };

  uint32_t SubPixel(const Frame& frame, const Span& columns, const Span& rows) const;
  void UsePalette(const Frame& frame);
  // Marks the cells whose PC pixels show another colour than in the last frame rendered (all of
  // them after a new layout or mode). False when none changed.
  bool FindChangedCells(const Frame& frame);
  bool Close(uint32_t a, uint32_t b) const;
  void Write(std::string& out);  // the planned cells, with the shortest moves between them

  TerminalColours colours_;
  CellLayout layout_;
  std::vector<Span> column_spans_;     // per cell column: the PC columns it covers
  std::vector<Span> row_spans_;        // per sub-row: the PC rows it covers
  std::vector<Span> cells_of_column_;  // per PC column: the cell columns that cover it
  std::vector<uint8_t> changed_cells_;
  std::vector<Cell> shown_;
  std::vector<Place> pending_;         // this frame's cells to write, row by row
  std::vector<Cell> colours_to_draw_;  // and their colours
  PenPlan plan_;
  bool redraw_all_ = true;
  Frame previous_;  // the last frame rendered, to find the changed pixels
  // The DAC's colours in linear light (16-bit per channel), made again only when it changes.
  std::array<uint8_t, 768> palette_dac_{};
  bool palette_made_ = false;
  // Red and green in the two halves of one word, so that a sub-pixel sums them with one addition.
  struct LinearColour {
    uint64_t red_green = 0;
    uint64_t blue = 0;
  };
  std::array<LinearColour, 256> linear_palette_{};
};

}  // namespace host
