// The escape sequences the terminal picture writes, each in its shortest form: cursor moves from
// where the cursor is, and colours (24-bit, or the 256-colour palette's index when that entry is
// the very same colour, which is shorter).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

// What a terminal can colour with: 24-bit colour, the 256-colour palette, the 16 ANSI colours, or
// nothing but its own two (bold and reverse video still show).
enum class TerminalColours { kTrueColour, k256, k16, kNone };

// The colours the user's terminal offers, from the environment: 24-bit where COLORTERM says
// "truecolor" or "24bit" or the terminfo name ends in "-direct"; none for a VT100-like terminal;
// 256 where the name says "256color"; else the 16 ANSI colours, which every colour terminal has.
TerminalColours ColoursOffered();

// The 16 ANSI colours' nearest (0 to 7 the normal ones, 8 to 15 the bright ones, as xterm shows
// them) to 0xRRGGBB.
uint8_t Nearest16Colour(uint32_t rgb);

// The 256-colour palette's nearest entry (the 6 x 6 x 6 cube or the 24 greys) to 0xRRGGBB.
uint8_t Nearest256Colour(uint32_t rgb);

// The 256-colour palette's entry (cube or greys, as xterm defines them) that is exactly 0xRRGGBB.
std::optional<uint8_t> Exact256Colour(uint32_t rgb);

// Where the terminal's cursor is, in screen cells counted from 0; unknown at the start of an
// update and after a write into the picture's last column (a terminal may hold the cursor there
// waiting to wrap).
struct CursorPlace {
  bool known = false;
  int row = 0;
  int column = 0;
};

// Appends the shortest sequence that moves the cursor from `from` to (`row`, `column`): an
// absolute move, a move along the row or the column, or nothing.
void AppendCursorMove(std::string& out, const CursorPlace& from, int row, int column);

// Appends one SGR sequence that sets the colours given (at least one): 0xRRGGBB in 24-bit
// colour, a palette index in 256 colours and in 16 (0 to 15). Nothing for kNone.
void AppendColours(std::string& out, TerminalColours colours, const uint32_t* foreground,
                   const uint32_t* background);

}  // namespace host
