#include "host/terminal_picture.h"

#include <array>
#include <cmath>

namespace host {
namespace {

constexpr char kUpperHalfBlock[] = "\xE2\x96\x80";  // U+2580 in UTF-8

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

void AppendColour(std::string& out, const char* introducer, uint32_t rgb) {
  out += introducer;
  AppendNumber(out, static_cast<int>(rgb >> 16 & 0xFF));
  out += ';';
  AppendNumber(out, static_cast<int>(rgb >> 8 & 0xFF));
  out += ';';
  AppendNumber(out, static_cast<int>(rgb & 0xFF));
  out += 'm';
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
  shown_.assign(static_cast<size_t>(layout.columns) * layout.rows, {});
  redraw_all_ = true;
}

uint32_t TerminalPicture::SubPixel(const Frame& frame, const Span& columns,
                                   const Span& rows) const {
  const LightTables& tables = Tables();
  uint32_t sum[3] = {0, 0, 0};
  for (int row = rows.first; row < rows.end; ++row) {
    const uint8_t* line = &frame.pixels[static_cast<size_t>(row) * kPictureColumns];
    for (int column = columns.first; column < columns.end; ++column) {
      const uint8_t* entry = &frame.dac[line[column] * 3];
      for (int c = 0; c < 3; ++c) sum[c] += tables.to_linear[WidenDac(entry[c] & 0x3F)];
    }
  }
  const uint32_t count =
      static_cast<uint32_t>((rows.end - rows.first) * (columns.end - columns.first));
  uint32_t rgb = 0;
  for (int c = 0; c < 3; ++c) {
    const uint32_t linear = sum[c] / count;  // 0..65535
    rgb = rgb << 8 | tables.to_srgb[linear * 4095 / 65535];
  }
  return rgb;
}

std::string TerminalPicture::Render(const Frame& frame) {
  std::string out;
  if (layout_.columns <= 0 || layout_.rows <= 0) return out;
  const bool graphics = frame.video_mode == kGraphicsMode;
  if (redraw_all_) out += "\x1b[0m\x1b[2J";

  bool have_colours = false;
  uint32_t foreground = 0;
  uint32_t background = 0;
  int cursor_row = -1;
  int cursor_column = -1;
  for (int row = 0; row < layout_.rows; ++row) {
    for (int column = 0; column < layout_.columns; ++column) {
      Cell cell;
      if (graphics) {
        const Span& columns = column_spans_[static_cast<size_t>(column)];
        cell.upper = SubPixel(frame, columns, row_spans_[static_cast<size_t>(row) * 2]);
        cell.lower = SubPixel(frame, columns, row_spans_[static_cast<size_t>(row) * 2 + 1]);
      }
      Cell& shown = shown_[static_cast<size_t>(row) * layout_.columns + column];
      if (!redraw_all_ && cell == shown) continue;
      shown = cell;
      if (cursor_row != row || cursor_column != column) {
        out += "\x1b[";
        AppendNumber(out, layout_.row + row + 1);
        out += ';';
        AppendNumber(out, layout_.column + column + 1);
        out += 'H';
      }
      if (!have_colours || foreground != cell.upper) AppendColour(out, "\x1b[38;2;", cell.upper);
      if (!have_colours || background != cell.lower) AppendColour(out, "\x1b[48;2;", cell.lower);
      have_colours = true;
      foreground = cell.upper;
      background = cell.lower;
      out += kUpperHalfBlock;
      cursor_row = row;
      cursor_column = column + 1;
    }
  }
  redraw_all_ = false;
  return out;
}

}  // namespace host
