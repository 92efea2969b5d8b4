// A block of the terminal's cells drawn as text, where only the cells that changed since the last
// draw are written: a front end puts its rows into the block as often as it likes and sends what
// Flush gives. Each cell holds one character (one column wide) and its style; the colours are
// turned into the terminal's own (24-bit, 256, 16, none) as they are written, and with none a
// highlighted style falls back on reverse video, which every terminal shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal/terminal_sequences.h"

namespace host {

// The colours for text: those the terminal offers (ColoursOffered), or none where the user has
// set NO_COLOR (no-color.org). A picture needs its colours and takes ColoursOffered.
TerminalColours ColoursForText();

struct CellStyle {
  static constexpr uint32_t kDefault = 0xFF000000;  // the terminal's own colour
  uint32_t foreground = kDefault;                   // 0xRRGGBB, or kDefault
  uint32_t background = kDefault;
  bool bold = false;
  bool reverse = false;  // also what a background shows as without colours
  bool operator==(const CellStyle&) const = default;
};

class TerminalCells {
 public:
  explicit TerminalCells(TerminalColours colours) : colours_(colours) {}

  // The block's size and where it sits on the screen (its first row and column, from 0).
  // A change of any of them draws every cell anew at the next Flush.
  void Place(int top, int left, int columns, int rows);
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }

  // The next Flush draws every cell (the screen was cleared under the block).
  void Invalidate() { drawn_.clear(); }
  // The screen under the block was cleared: it shows blank cells in the default style.
  void ScreenCleared();
  // Every cell blank, in the default style.
  void Clear();
  // Writes `text` (UTF-8, one cell per character) from (`row`, `column`) on, cut at the block's
  // right edge; returns the column after the last cell written.
  int Put(int row, int column, std::string_view text, const CellStyle& style = {});
  // `count` copies of the character `glyph` (UTF-8) from (`row`, `column`) on.
  int Repeat(int row, int column, std::string_view glyph, int count, const CellStyle& style = {});

  // Row `row`'s characters as they are now, trailing blanks left out.
  std::string Text(int row) const;

  // The bytes that bring the screen from what was drawn to what the cells hold now: cursor
  // moves, styles and characters for the changed cells only, the style reset at the end. Empty
  // when nothing changed.
  std::string Flush();

 private:
  struct Cell {
    std::string glyph = " ";
    CellStyle style;
    bool operator==(const Cell&) const = default;
  };
  // Unchanged cells between two changed ones on a row that are written again instead of moved
  // over (a move is 3 to 8 bytes).
  static constexpr int kMostRewritten = 3;
  void AppendStyle(std::string& out, const CellStyle& style) const;
  // Whether `cell` drawn in `style` looks as in its own style (so that no style need be set).
  static bool LooksTheSame(const Cell& cell, const CellStyle& style);

  TerminalColours colours_;
  int top_ = 0;
  int left_ = 0;
  int columns_ = 0;
  int rows_ = 0;
  std::vector<Cell> cells_;
  std::vector<Cell> drawn_;  // what the screen shows; empty: unknown
};

}  // namespace host
