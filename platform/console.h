// Console text output as the BIOS teletype (interrupt 0x10 function 0x0E) puts it on the
// 80 x 25 colour text screen at B800:0000, page 0, with the cursor in the BIOS data area
// (0040:0050 column, 0040:0051 row):
//   CR (0x0D)  cursor to column 0
//   LF (0x0A)  cursor one row down; below row 24 the screen scrolls up one row and the new
//              bottom row is blank (0x20 with attribute 0x07)
//   BS (0x08)  cursor one column left, not past column 0
//   BEL (0x07) nothing is written (the BIOS sounds the speaker)
//   others     the character with attribute 0x07 at the cursor; the cursor advances, from
//              column 79 to column 0 of the next row (scrolling as LF does)
// The text goes to the text screen whatever the video mode; the run time's output is not
// redirected. The Ctrl-Break check that follows each write is the machine's (machine.cpp).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/memory.h"

namespace platform {

class Console {
 public:
  static constexpr uint8_t kAttribute = 0x07;

  explicit Console(PcMemory& memory) : memory_(memory) {}

  void Write(std::string_view text);
  void Put(uint8_t character);
  // Clears the text screen to blanks and puts the cursor at 0,0 (text mode set).
  void Clear();

 private:
  void LineFeed(uint8_t& row);
  void ScrollUp();

  PcMemory& memory_;
};

}  // namespace platform
