/*
 * Turns text screen memory into UTF-8 lines, row by row, skipping the attribute bytes. A blank
 * adds a space without moving `kept`, so cutting the line to `kept` drops trailing blanks and
 * leaves inner ones. Rows with nothing kept are left out, so an index in the result need not be a
 * screen row.
 */
#include "platform/host/text_screen.h"

#include <cstdint>

#include "platform/host/code_page_437.h"

namespace host {
namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// Three bytes is the longest form, so c must not exceed 0xFFFF. For example, 0xE9 becomes C3 A9.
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

std::vector<std::string> TextScreenLines(std::span<const uint8_t> text_screen) {
  std::vector<std::string> lines;
  for (int row = 0; row < kRows; ++row) {
    std::string line;
    size_t kept = 0;  // bytes of `line` up to its last non-blank character
    for (int column = 0; column < kColumns; ++column) {
      const size_t at = (static_cast<size_t>(row) * kColumns + column) * 2;
      // A short buffer ends the row here, and later rows come out empty and are dropped.
      if (at >= text_screen.size()) break;
      const uint8_t code = text_screen[at];
      if (code == 0 || code == ' ') {
        line += ' ';
        continue;
      }
      if (code >= 0x20 && code < 0x7F) {
        line += static_cast<char>(code);
      } else if (code >= 0x80) {
        AppendUtf8(line, UnicodeFromCp437(code));
      } else {
        line += '?';
      }
      kept = line.size();
    }
    line.resize(kept);
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace host
