/*
 * Writes characters into text screen memory and moves the cursor. No cursor is kept here: Put
 * reads it from the BIOS data area for each character and stores it back, so a change made there
 * by other code takes effect. LineFeed changes Put's local row, which is stored only at the end.
 */
#include "platform/console.h"

#include <algorithm>

namespace platform {

namespace {
constexpr uint16_t kBlank = 0x0720;  // space, light grey on black
}

void Console::Write(std::string_view text) {
  for (const char c : text) Put(static_cast<uint8_t>(c));
}

void Console::Put(uint8_t character) {
  uint8_t column = memory_.Byte(kBdaCursorColumn);
  uint8_t row = memory_.Byte(kBdaCursorRow);
  // A stored position off the screen is pulled to its edge, column 200 to 79, so the cell written
  // below stays on the screen.
  column = std::min<uint8_t>(column, kTextColumns - 1);
  row = std::min<uint8_t>(row, kTextRows - 1);
  switch (character) {
    case '\r':
      column = 0;
      break;
    case '\n':
      LineFeed(row);
      break;
    case '\b':
      if (column > 0) --column;
      break;
    case '\a':
      break;
    default: {
      const uint32_t cell = kTextScreenBase + 2 * (row * kTextColumns + column);
      memory_.SetByte(cell, character);
      memory_.SetByte(cell + 1, kAttribute);
      if (++column == kTextColumns) {
        column = 0;
        LineFeed(row);
      }
      break;
    }
  }
  memory_.SetByte(kBdaCursorColumn, column);
  memory_.SetByte(kBdaCursorRow, row);
}

void Console::LineFeed(uint8_t& row) {
  if (row + 1u < kTextRows) {
    ++row;
  } else {
    ScrollUp();
  }
}

void Console::ScrollUp() {
  const auto screen = memory_.Span(kTextScreenBase, kTextScreenSize);
  const uint32_t row_bytes = 2 * kTextColumns;
  // The ranges overlap, but the destination starts first, so copying front to back reads each byte
  // before it is overwritten.
  std::copy(screen.begin() + row_bytes, screen.end(), screen.begin());
  for (uint32_t i = kTextScreenSize - row_bytes; i < kTextScreenSize; i += 2) {
    memory_.SetWord(kTextScreenBase + i, kBlank);
  }
}

void Console::Clear() {
  for (uint32_t i = 0; i < kTextMemorySize; i += 2) memory_.SetWord(kTextScreenBase + i, kBlank);
  memory_.SetByte(kBdaCursorColumn, 0);
  memory_.SetByte(kBdaCursorRow, 0);
}

}  // namespace platform
