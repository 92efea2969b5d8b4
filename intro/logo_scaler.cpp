// The scaled logo and the frame composition: nearest-neighbour sampling of the logo in 1/128
// pixel steps over a copy of the stars, shown at the start of a vertical retrace.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "intro/intro.h"

namespace intro {

namespace {

constexpr int kFractionBits = 7;                     // source positions in 1/128 pixel
constexpr uint16_t kOnePixel = 1u << kFractionBits;  // a column step that copies the row as it is
constexpr uint8_t kTransparentIndex = 64;            // the logo's background; drawn only above it
constexpr uint16_t kLastLogoColumn = assets::kLogoColumns - 1;  // 319
constexpr uint16_t kLastLogoRow = assets::kLogoRows - 1;        // 113

// Lays the opaque pixels of one scaled row over the screen row. Every byte is written, the
// transparent ones with what was there, so that the loop has no jump (the logo's edges make a
// test unpredictable) and the compiler turns it into whole-register compares and selects.
void LayOpaquePixels(uint8_t* screen, const uint8_t* pixels, int count) {
  for (int i = 0; i < count; ++i) {
    const uint8_t value = pixels[i];
    screen[i] = value > kTransparentIndex ? value : screen[i];
  }
}

// Samples one source row at the given columns. Eight samples are put together in a word and
// stored at once: one store instead of eight, and whole words for the loads that read them back.
// The word's bytes go in the host's byte order so that sample k lands at scaled_row[i + k].
void SampleRow(const uint8_t* source_row, const uint16_t* source_columns, int count,
               uint8_t* scaled_row) {
  constexpr bool kLittleEndian = std::endian::native == std::endian::little;
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t word = 0;
    for (int k = 0; k < 8; ++k) {
      const int shift = 8 * (kLittleEndian ? k : 7 - k);
      word |= static_cast<uint64_t>(source_row[source_columns[i + k]]) << shift;
    }
    std::memcpy(scaled_row + i, &word, sizeof word);
  }
  for (; i < count; ++i) scaled_row[i] = source_row[source_columns[i]];
}

}  // namespace

void Intro::DrawScaledLogo(uint16_t last_source_column, uint16_t last_source_row, uint16_t width,
                           uint16_t height, uint16_t left, uint16_t top) {
  if (width == 0) width = 1;
  if (height == 0) height = 1;
  // 16-bit unsigned throughout: width x column step never passes last column x 128, so the
  // source index stays inside the logo.
  const auto column_step =
      static_cast<uint16_t>(static_cast<uint16_t>(last_source_column << kFractionBits) / width);
  const auto row_step =
      static_cast<uint16_t>(static_cast<uint16_t>(last_source_row << kFractionBits) / height);

  // The driver's rectangles always lie on the screen; one that would leave it is cut at the
  // screen's right and bottom edges so that no write lands outside WorkScreen.
  const int last_row = std::min(top + height, kScreenRows - 1);
  const int last_column = std::min(left + width, kScreenColumns - 1);
  const int columns = last_column - left + 1;
  const int rows = last_row - top + 1;
  if (columns <= 0 || rows <= 0) return;

  // A step of one pixel takes the logo's rows as they stand.
  if (column_step == kOnePixel) {
    uint16_t row_accumulator = 0;
    for (int row = top; row <= last_row; ++row) {
      const uint8_t* source_row =
          logo_.data() + (row_accumulator >> kFractionBits) * assets::kLogoColumns;
      LayOpaquePixels(WorkScreen + row * kScreenColumns + left, source_row, columns);
      row_accumulator = static_cast<uint16_t>(row_accumulator + row_step);
    }
    return;
  }

  // Otherwise the rows are sampled, unless the last call sampled them with the same steps and size.
  SampledLogo& sampled = sampled_logo_;
  if (sampled.column_step != column_step || sampled.row_step != row_step ||
      sampled.columns != columns || sampled.rows != rows) {
    // The source column of each drawn column is the same on every row: worked out once.
    std::array<uint16_t, kScreenColumns> source_columns;
    uint16_t column_accumulator = 0;
    for (int i = 0; i < columns; ++i) {
      source_columns[i] = column_accumulator >> kFractionBits;
      column_accumulator = static_cast<uint16_t>(column_accumulator + column_step);
    }
    sampled.pixels.resize(static_cast<size_t>(columns) * rows);
    uint16_t row_accumulator = 0;
    int previous_source_row = -1;
    for (int r = 0; r < rows; ++r) {
      const int source_row = row_accumulator >> kFractionBits;
      uint8_t* sampled_row = sampled.pixels.data() + r * columns;
      if (source_row == previous_source_row) {
        std::memcpy(sampled_row, sampled_row - columns, columns);  // the same source row again
      } else {
        SampleRow(logo_.data() + source_row * assets::kLogoColumns, source_columns.data(), columns,
                  sampled_row);
      }
      previous_source_row = source_row;
      row_accumulator = static_cast<uint16_t>(row_accumulator + row_step);
    }
    sampled.column_step = column_step;
    sampled.row_step = row_step;
    sampled.columns = columns;
    sampled.rows = rows;
  }
  for (int r = 0; r < rows; ++r) {
    LayOpaquePixels(WorkScreen + (top + r) * kScreenColumns + left,
                    sampled.pixels.data() + r * columns, columns);
  }
}

void Intro::ComposeFrame(uint16_t width, uint16_t height, uint16_t left, uint16_t top) {
  std::memcpy(WorkScreen, StarLayer, kScreenBytes);
  DrawScaledLogo(kLastLogoColumn, kLastLogoRow, width, height, left, top);
  WaitRetrace();
  // The finished frame reaches the screen in one copy, never piece by piece.
  std::memcpy(pc_.Memory(kFrameBufferSegment, 0, kScreenBytes).data(), WorkScreen, kScreenBytes);
}

}  // namespace intro
