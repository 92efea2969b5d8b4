// The scaled logo and the frame composition: nearest-neighbour sampling of the logo in 1/128
// pixel steps over a copy of the stars, shown at the start of a vertical retrace.
#include <algorithm>
#include <cstring>

#include "intro/intro.h"

namespace intro {

namespace {

constexpr int kFractionBits = 7;            // source positions in 1/128 pixel
constexpr uint16_t kTransparentIndex = 64;  // the logo's background; drawn only above it
constexpr uint16_t kLastLogoColumn = assets::kLogoColumns - 1;  // 319
constexpr uint16_t kLastLogoRow = assets::kLogoRows - 1;        // 113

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

  uint16_t row_accumulator = 0;
  for (int row = top; row <= last_row; ++row) {
    const uint8_t* source_row =
        logo_.data() + (row_accumulator >> kFractionBits) * assets::kLogoColumns;
    uint8_t* screen_row = WorkScreen + row * kScreenColumns;
    uint16_t column_accumulator = 0;
    for (int column = left; column <= last_column; ++column) {
      const uint8_t value = source_row[column_accumulator >> kFractionBits];
      // Written as a select rather than a jump: the logo's edges make the test unpredictable.
      screen_row[column] = value > kTransparentIndex ? value : screen_row[column];
      column_accumulator = static_cast<uint16_t>(column_accumulator + column_step);
    }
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
