#include "host/terminal_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace host {
namespace {

// The glyphs, in UTF-8: which half shows the foreground colour.
constexpr char kUpperHalfBlock[] = "\xE2\x96\x80";  // U+2580: upper foreground, lower background
constexpr char kLowerHalfBlock[] = "\xE2\x96\x84";  // U+2584: lower foreground, upper background
constexpr char kFullBlock[] = "\xE2\x96\x88";       // U+2588: all foreground
constexpr char kSpace[] = " ";                      // all background
// A 24-bit colour this close to another (in every channel, of 255) passes for it: a cell keeps
// what it shows, or takes the colour the terminal already has, instead of a new sequence. Two
// DAC steps; from one frame to the next most changed cells differ by about that much.
constexpr int kKeepDistance = 8;
// The 256-colour palette's cube levels.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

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

void AppendNumber(std::string& out, int value) {
  out += std::to_string(value);
}

// One SGR sequence for the colours that change (at least one does).
void AppendColours(std::string& out, TerminalColours colours, const uint32_t* foreground,
                   const uint32_t* background) {
  auto append = [&](const char* which, uint32_t colour) {
    out += which;
    if (colours == TerminalColours::k256) {
      out += "5;";
      AppendNumber(out, static_cast<int>(colour));
      return;
    }
    out += "2;";
    AppendNumber(out, static_cast<int>(colour >> 16 & 0xFF));
    out += ';';
    AppendNumber(out, static_cast<int>(colour >> 8 & 0xFF));
    out += ';';
    AppendNumber(out, static_cast<int>(colour & 0xFF));
  };
  out += "\x1b[";
  if (foreground != nullptr) append("38;", *foreground);
  if (foreground != nullptr && background != nullptr) out += ';';
  if (background != nullptr) append("48;", *background);
  out += 'm';
}

int NearestLevel(int value) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::abs(kCubeLevels[i] - value) < std::abs(kCubeLevels[best] - value)) best = i;
  }
  return best;
}

}  // namespace

uint8_t Nearest256Colour(uint32_t rgb) {
  const int red = static_cast<int>(rgb >> 16 & 0xFF);
  const int green = static_cast<int>(rgb >> 8 & 0xFF);
  const int blue = static_cast<int>(rgb & 0xFF);
  auto distance = [&](int r, int g, int b) {
    return (r - red) * (r - red) + (g - green) * (g - green) + (b - blue) * (b - blue);
  };
  const int r = NearestLevel(red);
  const int g = NearestLevel(green);
  const int b = NearestLevel(blue);
  const int cube = distance(kCubeLevels[r], kCubeLevels[g], kCubeLevels[b]);
  // Greys 232..255 are 8, 18, ..., 238.
  const int grey_step = std::clamp(((red + green + blue) / 3 - 8 + 5) / 10, 0, 23);
  const int grey = 8 + 10 * grey_step;
  if (distance(grey, grey, grey) < cube) return static_cast<uint8_t>(232 + grey_step);
  return static_cast<uint8_t>(16 + 36 * r + 6 * g + b);
}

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
  shown_.assign(static_cast<size_t>(layout.columns) * layout.rows, {});
  redraw_all_ = true;
}

void TerminalPicture::UsePalette(const Frame& frame) {
  if (palette_made_ && frame.dac == palette_dac_) return;
  const LightTables& tables = Tables();
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) {
      linear_palette_[i][c] = tables.to_linear[WidenDac(frame.dac[i * 3 + c] & 0x3F)];
    }
  }
  palette_dac_ = frame.dac;
  palette_made_ = true;
}

uint32_t TerminalPicture::SubPixel(const Frame& frame, const Span& columns,
                                   const Span& rows) const {
  uint32_t sum[3] = {0, 0, 0};
  for (int row = rows.first; row < rows.end; ++row) {
    const uint8_t* line = &frame.pixels[static_cast<size_t>(row) * kPictureColumns];
    for (int column = columns.first; column < columns.end; ++column) {
      const std::array<uint16_t, 3>& linear = linear_palette_[line[column]];
      sum[0] += linear[0];
      sum[1] += linear[1];
      sum[2] += linear[2];
    }
  }
  const uint32_t count =
      static_cast<uint32_t>((rows.end - rows.first) * (columns.end - columns.first));
  const LightTables& tables = Tables();
  uint32_t rgb = 0;
  for (int c = 0; c < 3; ++c) {
    const uint32_t linear = sum[c] / count;  // 0..65535
    rgb = rgb << 8 | tables.to_srgb[linear * 4095 / 65535];
  }
  return colours_ == TerminalColours::k256 ? Nearest256Colour(rgb) : rgb;
}

bool TerminalPicture::CellMayHaveChanged(const ChangedTiles& changed, int column, int row) const {
  const Span& columns = column_spans_[static_cast<size_t>(column)];
  const int first_row = row_spans_[static_cast<size_t>(row) * 2].first;
  const int end_row = row_spans_[static_cast<size_t>(row) * 2 + 1].end;
  for (int tile_row = first_row / ChangedTiles::kTileRows;
       tile_row <= (end_row - 1) / ChangedTiles::kTileRows; ++tile_row) {
    for (int tile_column = columns.first / ChangedTiles::kTileColumns;
         tile_column <= (columns.end - 1) / ChangedTiles::kTileColumns; ++tile_column) {
      if (changed.Changed(tile_column, tile_row)) return true;
    }
  }
  return false;
}

std::string TerminalPicture::Render(const Frame& frame) {
  std::string out;
  if (layout_.columns <= 0 || layout_.rows <= 0) return out;
  const bool graphics = frame.video_mode == kGraphicsMode;
  const ChangedTiles changed =
      redraw_all_ ? ChangedTiles::All() : ChangedTiles::Between(previous_, frame);
  previous_ = frame;
  if (!changed.Any()) return out;
  if (graphics) UsePalette(frame);
  if (redraw_all_) out += "\x1b[0m\x1b[2J";

  bool have_colours = false;
  uint32_t foreground = 0;
  uint32_t background = 0;
  int cursor_row = -1;
  int cursor_column = -1;
  for (int row = 0; row < layout_.rows; ++row) {
    for (int column = 0; column < layout_.columns; ++column) {
      if (!redraw_all_ && !CellMayHaveChanged(changed, column, row)) continue;
      Cell cell;
      if (graphics) {
        const Span& columns = column_spans_[static_cast<size_t>(column)];
        cell.upper = SubPixel(frame, columns, row_spans_[static_cast<size_t>(row) * 2]);
        cell.lower = SubPixel(frame, columns, row_spans_[static_cast<size_t>(row) * 2 + 1]);
      } else if (colours_ == TerminalColours::k256) {
        cell.upper = cell.lower = Nearest256Colour(0);
      }
      Cell& shown = shown_[static_cast<size_t>(row) * layout_.columns + column];
      auto close = [this](uint32_t a, uint32_t b) {
        if (colours_ == TerminalColours::k256) return a == b;
        for (int shift = 0; shift < 24; shift += 8) {
          if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) >
              kKeepDistance) {
            return false;
          }
        }
        return true;
      };
      if (!redraw_all_ && close(cell.upper, shown.upper) && close(cell.lower, shown.lower)) {
        continue;
      }
      if (have_colours && !redraw_all_) {  // a whole redraw shows the exact colours
        for (uint32_t* half : {&cell.upper, &cell.lower}) {
          if (close(*half, foreground)) {
            *half = foreground;
          } else if (close(*half, background)) {
            *half = background;
          }
        }
      }
      shown = cell;
      if (cursor_row == row && cursor_column < column) {
        out += "\x1b[";  // forward on the same row
        if (column - cursor_column > 1) AppendNumber(out, column - cursor_column);
        out += 'C';
      } else if (cursor_row != row || cursor_column != column) {
        out += "\x1b[";
        AppendNumber(out, layout_.row + row + 1);
        out += ';';
        AppendNumber(out, layout_.column + column + 1);
        out += 'H';
      }
      // The glyph that needs the fewest new colours: which half is the foreground is free.
      const char* glyph = kUpperHalfBlock;
      const uint32_t* new_foreground = nullptr;
      const uint32_t* new_background = nullptr;
      if (!have_colours) {
        new_foreground = &cell.upper;
        new_background = &cell.lower;
      } else if (cell.upper == cell.lower) {
        if (background == cell.upper) {
          glyph = kSpace;
        } else if (foreground == cell.upper) {
          glyph = kFullBlock;
        } else {
          glyph = kSpace;
          new_background = &cell.upper;
        }
      } else if (foreground == cell.upper) {
        if (background != cell.lower) new_background = &cell.lower;
      } else if (foreground == cell.lower) {
        glyph = kLowerHalfBlock;
        if (background != cell.upper) new_background = &cell.upper;
      } else if (background == cell.lower) {
        new_foreground = &cell.upper;
      } else if (background == cell.upper) {
        glyph = kLowerHalfBlock;
        new_foreground = &cell.lower;
      } else {
        new_foreground = &cell.upper;
        new_background = &cell.lower;
      }
      if (new_foreground != nullptr || new_background != nullptr) {
        AppendColours(out, colours_, new_foreground, new_background);
      }
      if (new_foreground != nullptr) foreground = *new_foreground;
      if (new_background != nullptr) background = *new_background;
      have_colours = true;
      out += glyph;
      cursor_row = row;
      cursor_column = column + 1;
    }
  }
  redraw_all_ = false;
  if (out.empty()) return out;
  return "\x1b[?2026h" + out + "\x1b[?2026l";
}

}  // namespace host
