// The scaled logo and the frame composition: nearest-neighbour sampling of the logo in 1/128
// pixel steps over a copy of the stars, shown at the start of a vertical retrace.
#include <algorithm>
#include <array>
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
void SampleRow(const uint8_t* source_row, const uint16_t* source_columns, int count,
               uint8_t* scaled_row) {
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t word = 0;
    for (int k = 0; k < 8; ++k) {
      word |= static_cast<uint64_t>(source_row[source_columns[i + k]]) << (8 * k);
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
  if (columns <= 0) return;

  // The source column of each drawn column is the same on every row: worked out once.
  std::array<uint16_t, kScreenColumns> source_columns;
  uint16_t column_accumulator = 0;
  for (int i = 0; i < columns; ++i) {
    source_columns[i] = column_accumulator >> kFractionBits;
    column_accumulator = static_cast<uint16_t>(column_accumulator + column_step);
  }

  // One source row sampled at those columns. A step of one pixel samples the row as it stands;
  // consecutive screen rows that sample the same source row share one sampling.
  std::array<uint8_t, kScreenColumns> scaled_row;
  const uint8_t* sampled_row = nullptr;
  const uint8_t* pixels = nullptr;
  uint16_t row_accumulator = 0;
  for (int row = top; row <= last_row; ++row) {
    const uint8_t* source_row =
        logo_.data() + (row_accumulator >> kFractionBits) * assets::kLogoColumns;
    if (column_step == kOnePixel) {
      pixels = source_row;
    } else if (source_row != sampled_row) {
      SampleRow(source_row, source_columns.data(), columns, scaled_row.data());
      sampled_row = source_row;
      pixels = scaled_row.data();
    }
    LayOpaquePixels(WorkScreen + row * kScreenColumns + left, pixels, columns);
    row_accumulator = static_cast<uint16_t>(row_accumulator + row_step);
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
