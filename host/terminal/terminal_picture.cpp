#include "host/terminal/terminal_picture.h"

#include <algorithm>
#include <array>

namespace host {
namespace {

// The glyphs, in UTF-8: which half shows the foreground colour.
constexpr char kUpperHalfBlock[] = "\xE2\x96\x80";  // U+2580: upper foreground, lower background
constexpr char kLowerHalfBlock[] = "\xE2\x96\x84";  // U+2584: lower foreground, upper background
constexpr char kFullBlock[] = "\xE2\x96\x88";       // U+2588: all foreground
// Skipped cells that show the background colour in both halves are written again as spaces
// when that is no longer than a cursor move over them ("\x1b[C" is 3 bytes, "\x1b[3C" 4).
constexpr int kMostSpacesForAMove = 3;

}  // namespace

void TerminalPicture::SetLayout(const CellLayout& layout) {
  layout_ = layout;
  // Each sub-pixel shows the PC pixel under its centre.
  auto centres = [](std::vector<int>& out, int count, int source) {
    out.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      out[static_cast<size_t>(i)] = (2 * i + 1) * source / (2 * count);
    }
  };
  centres(column_pixels_, layout.columns, kPictureColumns);
  centres(row_pixels_, layout.rows * 2, kPictureRows);
  // For each PC column (row) and the one past the last, the first cell column (sub-row) whose
  // centre is there or further on.
  auto firsts = [](std::vector<int>& out, const std::vector<int>& centres, int source) {
    out.resize(static_cast<size_t>(source) + 1);
    for (int i = 0; i <= source; ++i) {
      out[static_cast<size_t>(i)] =
          static_cast<int>(std::lower_bound(centres.begin(), centres.end(), i) - centres.begin());
    }
  };
  firsts(first_column_from_, column_pixels_, kPictureColumns);
  firsts(first_sub_row_from_, row_pixels_, kPictureRows);
  shown_.assign(static_cast<size_t>(layout.columns) * layout.rows, {});
  redraw_all_ = true;
}

void TerminalPicture::UsePalette(const Frame& frame) {
  for (int i = 0; i < 256; ++i) {
    const uint32_t rgb = frame.Rgb(static_cast<uint8_t>(i));
    palette_[static_cast<size_t>(i)] =
        colours_ == TerminalColours::k256 ? Nearest256Colour(rgb) : rgb;
  }
}

bool TerminalPicture::MarkChangedCells(const ChangedTiles& changed) {
  const size_t cells = static_cast<size_t>(layout_.columns) * layout_.rows;
  if (redraw_all_) {
    changed_cells_.assign(cells, 1);
    return true;
  }
  changed_cells_.assign(cells, 0);
  if (!changed.Any()) return false;
  // The cells whose centres fall in a box: a run of cell columns and one of sub-rows, as the
  // centres never fall. A box between two centres shows nowhere.
  bool any = false;
  for (const Rect& box : changed.PixelRects()) {
    const int first_column = first_column_from_[static_cast<size_t>(box.x)];
    const int end_column = first_column_from_[static_cast<size_t>(box.x + box.width)];
    const int first_sub_row = first_sub_row_from_[static_cast<size_t>(box.y)];
    const int end_sub_row = first_sub_row_from_[static_cast<size_t>(box.y + box.height)];
    if (first_column >= end_column || first_sub_row >= end_sub_row) continue;
    any = true;
    for (auto row = first_sub_row / 2; row <= (end_sub_row - 1) / 2; ++row) {
      uint8_t* const marks = &changed_cells_[static_cast<size_t>(row) * layout_.columns];
      std::fill(marks + first_column, marks + end_column, uint8_t{1});
    }
  }
  return any;
}

void TerminalPicture::Write(std::string& out) {
  CursorPlace cursor;
  uint32_t foreground = 0;
  uint32_t background = 0;
  for (const PenStep& step : plan_.Steps()) {
    const int row = pending_[static_cast<size_t>(step.cell)].row;
    const int column = pending_[static_cast<size_t>(step.cell)].column;
    Cell* const line = &shown_[static_cast<size_t>(row) * layout_.columns];
    const int screen_row = layout_.row + row;
    const int screen_column = layout_.column + column;

    const int gap = screen_column - cursor.column;
    bool spaces = cursor.known && cursor.row == screen_row && gap > 0 && gap <= kMostSpacesForAMove;
    for (int skipped = column - gap; spaces && skipped < column; ++skipped) {
      spaces = line[skipped].upper == background && line[skipped].lower == background;
    }
    if (spaces) {
      out.append(static_cast<size_t>(gap), ' ');
    } else {
      AppendCursorMove(out, cursor, screen_row, screen_column);
    }

    if (step.new_foreground >= 0) foreground = plan_.RunColour(step.new_foreground);
    if (step.new_background >= 0) background = plan_.RunColour(step.new_background);
    if (step.new_foreground >= 0 || step.new_background >= 0) {
      AppendColours(out, colours_, step.new_foreground >= 0 ? &foreground : nullptr,
                    step.new_background >= 0 ? &background : nullptr);
    }
    switch (step.glyph) {
      case Glyph::kUpperHalf:
        out += kUpperHalfBlock;
        break;
      case Glyph::kLowerHalf:
        out += kLowerHalfBlock;
        break;
      case Glyph::kFull:
        out += kFullBlock;
        break;
      case Glyph::kSpace:
        out += ' ';
        break;
    }
    line[column] = {plan_.RunColour(step.upper), plan_.RunColour(step.lower)};
    // After the picture's last column the terminal may hold the cursor there, waiting to wrap.
    cursor = {column + 1 < layout_.columns, screen_row, screen_column + 1};
  }
}

std::string TerminalPicture::Render(const Frame& frame, const ChangedTiles& changed) {
  std::string out;
  if (layout_.columns <= 0 || layout_.rows <= 0) return out;
  const bool graphics = frame.video_mode == kGraphicsMode;
  if (!MarkChangedCells(changed)) return out;
  if (graphics) UsePalette(frame);
  if (redraw_all_) out += "\x1b[0m\x1b[2J";

  pending_.clear();
  colours_to_draw_.clear();
  for (int row = 0; row < layout_.rows; ++row) {
    for (int column = 0; column < layout_.columns; ++column) {
      if (!changed_cells_[static_cast<size_t>(row) * layout_.columns + column]) continue;
      Cell cell;
      if (graphics) {
        const int x = column_pixels_[static_cast<size_t>(column)];
        const int upper = row_pixels_[static_cast<size_t>(row) * 2];
        const int lower = row_pixels_[static_cast<size_t>(row) * 2 + 1];
        cell.upper = palette_[frame.pixels[static_cast<size_t>(upper) * kPictureColumns + x]];
        cell.lower = palette_[frame.pixels[static_cast<size_t>(lower) * kPictureColumns + x]];
      } else if (colours_ == TerminalColours::k256) {
        cell.upper = cell.lower = Nearest256Colour(0);
      }
      const Cell& shown = shown_[static_cast<size_t>(row) * layout_.columns + column];
      if (!redraw_all_ && cell == shown) continue;
      pending_.push_back({row, column});
      colours_to_draw_.push_back(cell);
    }
  }
  redraw_all_ = false;
  if (pending_.empty()) return out;
  // Every colour exact: a colour is reused only for cells that show the very same one.
  plan_.Plan(colours_to_draw_, 0);
  Write(out);
  return "\x1b[?2026h" + out + "\x1b[?2026l";
}

}  // namespace host
