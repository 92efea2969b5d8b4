// The mode 0x13 picture as coloured block characters.
//
// Every cell shows two picture rows. Each of these sub-pixels shows the PC pixel under its centre
// in that pixel's own colour, as the window widens the DAC's 6-bit values (Frame::Rgb): in 24-bit
// colour the terminal shows exactly what the monitor does at those points. Only cells whose
// sub-pixels lie in a changed box (ChangedTiles, as the window finds them) are looked at, and
// only cells whose colours differ from what the terminal shows are written; that keeps the bytes
// down, not any approximation of a colour. Which colours and glyphs they are drawn with, and in
// which order, is a PenPlan (terminal_pens.h): a colour once set serves every cell that shows it,
// wherever that is, before it changes. Cursor moves and colours each go out in their shortest
// form (terminal_sequences.h), and each frame is one synchronized update (mode 2026), so a
// terminal that knows it shows the frame whole.
//
// Colours are 24-bit where the terminal offers it, else the nearest of the 256-colour palette.
// A 24-bit colour that is also a 256-colour palette entry goes out as that entry's index, the
// shorter form.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/frame_store.h"
#include "host/picture_layout.h"
#include "host/terminal/terminal_pens.h"
#include "host/terminal/terminal_sequences.h"

namespace host {

class TerminalPicture {
 public:
  explicit TerminalPicture(TerminalColours colours = TerminalColours::kTrueColour)
      : colours_(colours) {}

  // A new layout clears the screen and draws every cell at the next Render.
  void SetLayout(const CellLayout& layout);
  const CellLayout& Layout() const { return layout_; }

  // The escape sequences and characters that bring the terminal from the last rendered frame to
  // `frame` (empty when nothing changed), given what `changed` between the two
  // (ChangedTiles::Between). Text mode shows as a black picture.
  std::string Render(const Frame& frame, const ChangedTiles& changed);

 private:
  using Cell = CellColours;  // what the terminal shows in a cell
  struct Place {
    int row = 0;
    int column = 0;
  };

  // The palette's colours as the terminal shows them, from the frame's DAC.
  void UsePalette(const Frame& frame);
  // Marks the cells that show a PC pixel inside one of the changed boxes (all of them after a
  // new layout). False when none does.
  bool MarkChangedCells(const ChangedTiles& changed);
  void Write(std::string& out);  // the planned cells, with the shortest moves between them

  TerminalColours colours_;
  CellLayout layout_;
  std::vector<int> column_pixels_;      // per cell column: the PC column it shows (never falling)
  std::vector<int> row_pixels_;         // per sub-row: the PC row it shows (never falling)
  std::vector<int> first_column_from_;  // per PC column, and 320: the first cell column at or after
  std::vector<int> first_sub_row_from_;  // per PC row, and 200: the first sub-row at or after
  std::vector<uint8_t> changed_cells_;
  std::vector<Cell> shown_;
  std::vector<Place> pending_;         // this frame's cells to write, row by row
  std::vector<Cell> colours_to_draw_;  // and their colours
  PenPlan plan_;
  bool redraw_all_ = true;
  std::array<uint32_t, 256> palette_{};  // 0xRRGGBB, or the nearest 256-colour index
};

}  // namespace host
