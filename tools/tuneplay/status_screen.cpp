/*
 * Gathers everything a Show call has to draw into one string of escape sequences and writes it at
 * once, after comparing the terminal's size and the fitted line with those last drawn.
 */
#include "tools/tuneplay/status_screen.h"

#include "tools/tuneplay/status_line.h"

namespace tuneplay {

namespace {
constexpr char kClearScreen[] = "\x1b[2J";
constexpr char kClearToLineEnd[] = "\x1b[K";
constexpr char kKeys[] =
    "q or Esc: quit   Space: pause   n/p: next/previous file   +/-: volume   "
    "Left/Right: 10 s   Up/Down: order";

std::string MoveTo(int row) {
  return "\x1b[" + std::to_string(row) + ";1H";
}
}  // namespace

bool StatusScreen::Show(const std::string& status) {
  const host::TerminalSize size = session_.Size();
  std::string out;
  if (size.columns != columns_ || size.rows != rows_) {
    columns_ = size.columns;
    rows_ = size.rows;
    out += kClearScreen;
    out += MoveTo(1) + FitToColumns(title_, columns_);
    out += MoveTo(5) + FitToColumns(kKeys, columns_);
    // The clear wiped the status row too; forgetting its text makes the comparison below draw it
    // again.
    shown_.clear();
  }
  const std::string line = FitToColumns(status, columns_);
  if (line != shown_) {
    out += MoveTo(3) + line + kClearToLineEnd;
    shown_ = line;
  }
  // With nothing to draw the terminal is not touched, so its loss shows only at a later write.
  return out.empty() || session_.Write(out);
}

}  // namespace tuneplay
