// Code page 437, the PC's character set, against Unicode.
#pragma once

#include <cstdint>
#include <optional>

namespace host {

// The Unicode character that code page 437 shows for `code` 0x80..0xFF; codes below 0x80 stand
// for themselves.
char32_t UnicodeFromCp437(uint8_t code);

// The code page 437 character for a Unicode character, when the code page has it.
std::optional<uint8_t> Cp437FromUnicode(char32_t code);

}  // namespace host
