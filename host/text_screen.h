// The 80 x 25 text screen (character, attribute pairs) as text, once the program has ended.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace host {

// All 25 rows, top to bottom, trailing blanks trimmed, each character the code page 437 byte on
// the screen; character 0 (a cleared cell) is a blank. What a capture keeps as text.txt.
std::vector<std::string> TextScreenRows(std::span<const uint8_t> text_screen);

// The non-empty rows for the user's terminal: printable ASCII as it is, any other code page 437
// character as its Unicode equivalent in UTF-8 where one is known, else '?'.
std::vector<std::string> TextScreenLines(std::span<const uint8_t> text_screen);

}  // namespace host
