// Code page 437, the PC's character set, against Unicode: for the text screen and the keys on
// the host side, and for a tune's description (stored in the PC's own characters) in a file tag.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace formats {

// The Unicode character that code page 437 shows for `code` 0x80..0xFF; codes below 0x80 stand
// for themselves.
char32_t UnicodeFromCp437(uint8_t code);

// The code page 437 character for a Unicode character, when the code page has it.
std::optional<uint8_t> Cp437FromUnicode(char32_t code);

// A Unicode character in UTF-8.
void AppendUtf8(char32_t code, std::string& out);

// Text in code page 437 as UTF-8, each byte by UnicodeFromCp437 (control codes stay as they are).
std::string Utf8FromCp437(std::span<const uint8_t> text);

// Text in code page 437 as the PC's screen shows it, in UTF-8: line ends and tabs stay, the other
// codes below 0x20 are their glyphs (0x01 the smiling face), the rest by UnicodeFromCp437.
std::string ScreenTextFromCp437(std::span<const uint8_t> text);

}  // namespace formats
