/*
 * Turns the screen's character and attribute pairs into strings, reading the character bytes and
 * skipping the attributes. The raw rows are made first; the printable lines are built from them by
 * dropping empty rows and converting each byte.
 */
#include "host/text_screen.h"

#include "host/code_page_437.h"

namespace host {
namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// Covers code points up to U+FFFF in one to three bytes: U+00E9 becomes C3 A9, U+2588 becomes E2
// 96 88.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::vector<std::string> TextScreenRows(std::span<const uint8_t> text_screen) {
  std::vector<std::string> rows;
  for (int row = 0; row < kRows; ++row) {
    std::string line;
    for (int column = 0; column < kColumns; ++column) {
      const size_t at = (static_cast<size_t>(row) * kColumns + column) * 2;
      // A span shorter than the full screen reads as blanks past its end, so there are 25 rows
      // even for an empty one.
      const uint8_t code = at < text_screen.size() ? text_screen[at] : ' ';
      line += code == 0 ? ' ' : static_cast<char>(code);
    }
    // In an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole line is
    // erased.
    line.erase(line.find_last_not_of(' ') + 1);
    rows.push_back(std::move(line));
  }
  return rows;
}

std::vector<std::string> TextScreenLines(std::span<const uint8_t> text_screen) {
  std::vector<std::string> lines;
  for (const std::string& row : TextScreenRows(text_screen)) {
    if (row.empty()) continue;
    std::string line;
    for (const char c : row) {
      const auto code = static_cast<uint8_t>(c);
      if (code >= 0x20 && code < 0x7F) {
        line += c;
      } else if (code >= 0x80) {
        AppendUtf8(line, UnicodeFromCp437(code));
      } else {
        line += '?';
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace host
