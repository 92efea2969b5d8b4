// The text screen as the user's terminal should show it once the program has ended.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace host {

// The non-empty lines of an 80 x 25 text screen (character, attribute pairs), top to bottom,
// trailing blanks trimmed. Printable ASCII stands as it is, character 0 is a blank, and any other
// code page 437 character becomes its Unicode equivalent in UTF-8 where one is known, else '?'.
std::vector<std::string> TextScreenLines(std::span<const uint8_t> text_screen);

}  // namespace host
