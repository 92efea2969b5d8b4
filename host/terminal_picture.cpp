#include "host/terminal_picture.h"

#include <algorithm>
#include <array>
#include <cstring>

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
  cells_of_column_.assign(kPictureColumns, {layout.columns, 0});
  for (int column = 0; column < layout.columns; ++column) {
    Span& cells =
        cells_of_column_[static_cast<size_t>(column_pixels_[static_cast<size_t>(column)])];
    cells = {std::min(cells.first, column), std::max(cells.end, column + 1)};
  }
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

bool TerminalPicture::FindChangedCells(const Frame& frame) {
  const size_t cells = static_cast<size_t>(layout_.columns) * layout_.rows;
  if (redraw_all_ || previous_.refresh == 0 || previous_.video_mode != frame.video_mode) {
    changed_cells_.assign(cells, 1);
    return true;
  }
  changed_cells_.assign(cells, 0);
  if (frame.video_mode != kGraphicsMode) return false;  // text mode shows black all the time
  // A pixel changes when its palette index does, or the colour of the index it shows.
  std::array<bool, 256> new_colour{};
  const bool dac_changed = frame.dac != previous_.dac;
  for (int i = 0; dac_changed && i < 256; ++i) {
    new_colour[static_cast<size_t>(i)] =
        !std::equal(&frame.dac[i * 3], &frame.dac[i * 3 + 3], &previous_.dac[i * 3]);
  }
  bool any = false;
  for (int row = 0; row < layout_.rows; ++row) {
    uint8_t* const marks = &changed_cells_[static_cast<size_t>(row) * layout_.columns];
    for (const int y : {row_pixels_[static_cast<size_t>(row) * 2],
                        row_pixels_[static_cast<size_t>(row) * 2 + 1]}) {
      const uint8_t* const before = &previous_.pixels[static_cast<size_t>(y) * kPictureColumns];
      const uint8_t* const after = &frame.pixels[static_cast<size_t>(y) * kPictureColumns];
      if (!dac_changed && std::memcmp(before, after, kPictureColumns) == 0) continue;
      // Eight pixels at a time; only the words that differ are looked at pixel by pixel.
      for (int x8 = 0; x8 < kPictureColumns; x8 += 8) {
        uint64_t word_before = 0;
        uint64_t word_after = 0;
        std::memcpy(&word_before, before + x8, 8);
        std::memcpy(&word_after, after + x8, 8);
        if (word_before == word_after && !dac_changed) continue;
        for (int x = x8; x < x8 + 8; ++x) {
          if (before[x] == after[x] && !new_colour[after[x]]) continue;
          const Span& columns = cells_of_column_[static_cast<size_t>(x)];
          for (int column = columns.first; column < columns.end; ++column) marks[column] = 1;
          any = any || columns.first < columns.end;  // a pixel between the centres shows nowhere
        }
      }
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

std::string TerminalPicture::Render(const Frame& frame) {
  std::string out;
  if (layout_.columns <= 0 || layout_.rows <= 0) return out;
  const bool graphics = frame.video_mode == kGraphicsMode;
  const bool changed = FindChangedCells(frame);
  previous_ = frame;
  if (!changed) return out;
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
