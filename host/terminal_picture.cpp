#include "host/terminal_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace host {
namespace {

// The glyphs, in UTF-8: which half shows the foreground colour.
constexpr char kUpperHalfBlock[] = "\xE2\x96\x80";  // U+2580: upper foreground, lower background
constexpr char kLowerHalfBlock[] = "\xE2\x96\x84";  // U+2584: lower foreground, upper background
constexpr char kFullBlock[] = "\xE2\x96\x88";       // U+2588: all foreground
// A 24-bit colour this close to another (in every channel, of 255) passes for it: a cell keeps
// what it shows, or takes the colour the terminal already has, instead of a new sequence. Two
// DAC steps; from one frame to the next most changed cells differ by about that much.
constexpr int kKeepDistance = 8;
// Skipped cells that show the background colour in both halves are written again as spaces
// when that is no longer than a cursor move over them ("\x1b[C" is 3 bytes, "\x1b[3C" 4).
constexpr int kMostSpacesForAMove = 3;

// sRGB 8-bit to linear light (16-bit fixed point), and back through a 4,096-step table.
struct LightTables {
  std::array<uint16_t, 256> to_linear{};
  std::array<uint8_t, 4096> to_srgb{};
  LightTables() {
    for (int v = 0; v < 256; ++v) {
      double c = v / 255.0;
      double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
      to_linear[v] = static_cast<uint16_t>(std::lround(linear * 65535.0));
    }
    for (int i = 0; i < 4096; ++i) {
      double linear = i / 4095.0;
      double c = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
      to_srgb[i] = static_cast<uint8_t>(std::lround(c * 255.0));
    }
  }
};

const LightTables& Tables() {
  static const LightTables tables;
  return tables;
}

}  // namespace

void TerminalPicture::SetLayout(const CellLayout& layout) {
  layout_ = layout;
  column_spans_.assign(static_cast<size_t>(layout.columns), {});
  row_spans_.assign(static_cast<size_t>(layout.rows) * 2, {});
  // Each span covers at least one PC pixel: when the terminal is larger than the picture, a
  // sub-pixel takes the PC pixel under its centre.
  auto spans = [](std::vector<Span>& out, int source) {
    const int count = static_cast<int>(out.size());
    for (int i = 0; i < count; ++i) {
      int first = i * source / count;
      int end = (i + 1) * source / count;
      if (end <= first) end = first + 1;
      out[static_cast<size_t>(i)] = {first, end};
    }
  };
  spans(column_spans_, kPictureColumns);
  spans(row_spans_, kPictureRows);
  cells_of_column_.assign(kPictureColumns, {layout.columns, 0});
  for (int column = 0; column < layout.columns; ++column) {
    const Span& pixels = column_spans_[static_cast<size_t>(column)];
    for (int x = pixels.first; x < pixels.end; ++x) {
      Span& cells = cells_of_column_[static_cast<size_t>(x)];
      cells = {std::min(cells.first, column), std::max(cells.end, column + 1)};
    }
  }
  shown_.assign(static_cast<size_t>(layout.columns) * layout.rows, {});
  redraw_all_ = true;
}

void TerminalPicture::UsePalette(const Frame& frame) {
  if (palette_made_ && frame.dac == palette_dac_) return;
  const LightTables& tables = Tables();
  for (int i = 0; i < 256; ++i) {
    auto linear = [&](int c) { return tables.to_linear[WidenDac(frame.dac[i * 3 + c] & 0x3F)]; };
    linear_palette_[static_cast<size_t>(i)] = {uint64_t{linear(0)} << 32 | linear(1), linear(2)};
  }
  palette_dac_ = frame.dac;
  palette_made_ = true;
}

uint32_t TerminalPicture::SubPixel(const Frame& frame, const Span& columns,
                                   const Span& rows) const {
  static const std::array<uint8_t, 4096>& to_srgb = Tables().to_srgb;
  uint64_t red_green = 0;
  uint64_t blue = 0;
  for (int row = rows.first; row < rows.end; ++row) {
    const uint8_t* line = &frame.pixels[static_cast<size_t>(row) * kPictureColumns];
    for (int column = columns.first; column < columns.end; ++column) {
      const LinearColour& linear = linear_palette_[line[column]];
      red_green += linear.red_green;
      blue += linear.blue;
    }
  }
  const uint64_t count =
      static_cast<uint64_t>((rows.end - rows.first) * (columns.end - columns.first));
  uint32_t rgb = 0;
  for (const uint64_t sum : {red_green >> 32, red_green & 0xFFFFFFFF, blue}) {
    const uint64_t linear = sum / count;  // 0..65535
    rgb = rgb << 8 | to_srgb[linear * 4095 / 65535];
  }
  return colours_ == TerminalColours::k256 ? Nearest256Colour(rgb) : rgb;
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
    const int first = row_spans_[static_cast<size_t>(row) * 2].first;
    const int end = row_spans_[static_cast<size_t>(row) * 2 + 1].end;
    for (int y = first; y < end; ++y) {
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
          any = true;
        }
      }
    }
  }
  return any;
}

bool TerminalPicture::Close(uint32_t a, uint32_t b) const {
  if (colours_ == TerminalColours::k256) return a == b;
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) >
        kKeepDistance) {
      return false;
    }
  }
  return true;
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
        const Span& columns = column_spans_[static_cast<size_t>(column)];
        cell.upper = SubPixel(frame, columns, row_spans_[static_cast<size_t>(row) * 2]);
        cell.lower = SubPixel(frame, columns, row_spans_[static_cast<size_t>(row) * 2 + 1]);
      } else if (colours_ == TerminalColours::k256) {
        cell.upper = cell.lower = Nearest256Colour(0);
      }
      const Cell& shown = shown_[static_cast<size_t>(row) * layout_.columns + column];
      if (!redraw_all_ && Close(cell.upper, shown.upper) && Close(cell.lower, shown.lower)) {
        continue;
      }
      pending_.push_back({row, column});
      colours_to_draw_.push_back(cell);
    }
  }
  // A whole redraw shows the exact colours; after it a cell may pass for what it should show.
  const bool exact = redraw_all_ || colours_ == TerminalColours::k256;
  redraw_all_ = false;
  if (pending_.empty()) return out;
  plan_.Plan(colours_to_draw_, exact ? 0 : kKeepDistance);
  Write(out);
  return "\x1b[?2026h" + out + "\x1b[?2026l";
}

}  // namespace host
