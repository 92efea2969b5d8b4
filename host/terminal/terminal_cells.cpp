/*
 * Keeps a rectangle of styled character cells in memory and turns its changes into one string of
 * terminal escape sequences. Place sets the rectangle, Put and Repeat write into cells_, and Flush
 * compares cells_ with drawn_, the cells last handed out, then copies one over the other. A drawn_
 * whose size differs from cells_ means the terminal's contents are unknown, so everything is
 * written.
 */
#include "host/terminal/terminal_cells.h"

#include <algorithm>
#include <cstdlib>

namespace host {

namespace {

// The bytes of the UTF-8 character starting at text[i].
size_t CharacterLength(std::string_view text, size_t i) {
  // UTF-8 continuation bytes have the form 10xxxxxx: "é" (C3 A9) gives 2. The result is at least
  // 1, so a loop over malformed text still advances.
  size_t length = 1;
  while (i + length < text.size() && (static_cast<uint8_t>(text[i + length]) & 0xC0) == 0x80) {
    ++length;
  }
  return length;
}

}  // namespace

TerminalColours ColoursForText() {
  const char* no_color = std::getenv("NO_COLOR");
  return no_color == nullptr || *no_color == '\0' ? ColoursOffered() : TerminalColours::kNone;
}

// Reverse is excluded on both sides because it paints a space in the foreground colour.
bool TerminalCells::LooksTheSame(const Cell& cell, const CellStyle& style) {
  // A space shows no foreground: in any style with the same background it looks the same.
  return cell.glyph == " " && !cell.style.reverse && !style.reverse &&
         cell.style.background == style.background;
}

void TerminalCells::Place(int top, int left, int columns, int rows) {
  columns = std::max(columns, 0);
  rows = std::max(rows, 0);
  // An unchanged rectangle keeps its contents; any move or resize blanks them, so the caller must
  // put its text again.
  if (top == top_ && left == left_ && columns == columns_ && rows == rows_) return;
  top_ = top;
  left_ = left;
  columns_ = columns;
  rows_ = rows;
  cells_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), Cell{});
  drawn_.clear();
}

// Records the terminal as showing default cells, so the next Flush skips those and writes just the
// others.
void TerminalCells::ScreenCleared() {
  drawn_.assign(cells_.size(), Cell{});
}

void TerminalCells::Clear() {
  for (Cell& cell : cells_) cell = Cell{};
}

// Each UTF-8 character takes one column. Those left of column 0 are counted but not stored:
// "hello" at -2 leaves "llo" in columns 0 to 2 and returns 3, given enough columns.
int TerminalCells::Put(int row, int column, std::string_view text, const CellStyle& style) {
  if (row < 0 || row >= rows_) return column;
  for (size_t i = 0; i < text.size() && column < columns_;) {
    const size_t length = CharacterLength(text, i);
    if (column >= 0) {
      Cell& cell = cells_[static_cast<size_t>(row * columns_ + column)];
      cell.glyph.assign(text.substr(i, length));
      cell.style = style;
    }
    ++column;
    i += length;
  }
  return column;
}

int TerminalCells::Repeat(int row, int column, std::string_view glyph, int count,
                          const CellStyle& style) {
  for (int i = 0; i < count; ++i) column = Put(row, column, glyph, style);
  return column;
}

std::string TerminalCells::Text(int row) const {
  std::string text;
  if (row < 0 || row >= rows_) return text;
  for (int column = 0; column < columns_; ++column) {
    text += cells_[static_cast<size_t>(row * columns_ + column)].glyph;
  }
  // For a row of spaces the search gives npos, and npos + 1 wraps to 0: an empty string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

void TerminalCells::AppendStyle(std::string& out, const CellStyle& style) const {
  // One sequence: the reset, the attributes, the colours.
  out += "\x1b[0";
  if (style.bold) out += ";1";
  const bool coloured = colours_ != TerminalColours::kNone;
  // Without colours, a background is shown as reverse video: bold on a background gives
  // ESC[0;1;7m.
  if (style.reverse || (!coloured && style.background != CellStyle::kDefault)) out += ";7";
  const bool has_foreground = coloured && style.foreground != CellStyle::kDefault;
  const bool has_background = coloured && style.background != CellStyle::kDefault;
  if (!has_foreground && !has_background) {
    out += 'm';
    return;
  }
  auto colour = [&](uint32_t rgb) {
    switch (colours_) {
      case TerminalColours::k256:
        return uint32_t{Nearest256Colour(rgb)};
      case TerminalColours::k16:
        return uint32_t{Nearest16Colour(rgb)};
      default:
        return rgb;
    }
  };
  const uint32_t foreground = colour(style.foreground);
  const uint32_t background = colour(style.background);
  std::string colours;
  AppendColours(colours, colours_, has_foreground ? &foreground : nullptr,
                has_background ? &background : nullptr);
  out += ';';
  out.append(colours, 2);  // without its own "ESC ["
}

std::string TerminalCells::Flush() {
  std::string out;
  const bool all = drawn_.size() != cells_.size();
  CursorPlace cursor;
  // Null until a style is sent, so the first cell written sets its own. It points into cells_,
  // which must not change during the loop.
  const CellStyle* style = nullptr;
  const auto changed = [&](size_t at) { return all || !(drawn_[at] == cells_[at]); };
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < columns_; ++column) {
      const size_t at = static_cast<size_t>(row * columns_ + column);
      if (!changed(at)) continue;
      // A short stretch of unchanged cells in the style that is set is written again, which is
      // shorter than the cursor move over it.
      if (cursor.known && cursor.row == top_ + row && style != nullptr) {
        // All skipped cells are checked before one is written, since a single differing style
        // would cost a sequence. With the cursor at 5 and the change at 7, cells 5 and 6 are
        // repeated.
        const int from = cursor.column - left_;
        bool rewrite = column > from && column - from <= kMostRewritten;
        for (int c = from; rewrite && c < column; ++c) {
          const Cell& skipped = cells_[static_cast<size_t>(row * columns_ + c)];
          rewrite = skipped.style == *style || LooksTheSame(skipped, *style);
        }
        for (int c = from; rewrite && c < column; ++c) {
          out += cells_[static_cast<size_t>(row * columns_ + c)].glyph;
        }
        if (rewrite) cursor.column = left_ + column;
      }
      const Cell& cell = cells_[at];
      AppendCursorMove(out, cursor, top_ + row, left_ + column);
      // For a matching space `style` stays as it was, because it must name what the terminal
      // really has set.
      if (style == nullptr || !(*style == cell.style || LooksTheSame(cell, *style))) {
        AppendStyle(out, cell.style);
        style = &cell.style;
      }
      out += cell.glyph;
      // After the last column a terminal may hold the cursor there, waiting to wrap.
      const bool last_column = column + 1 >= columns_;
      cursor = {!last_column, top_ + row, left_ + column + 1};
    }
  }
  if (!out.empty()) out += "\x1b[0m";
  // From here the changes count as shown, so the caller must send the returned string; a later
  // Flush won't repeat it.
  drawn_ = cells_;
  return out;
}

}  // namespace host
