/*
 * Draws the title, the status, the keys and the views as one string of escape sequences, written
 * in a single call. Show compares the terminal's size and the number of wrapped status rows with
 * those of the last draw: a difference clears the screen and lays everything out again, otherwise
 * only what changed is sent. The members columns_, rows_ and shown_ remember that last draw
 * between calls.
 */
#include "tools/tuneplay/status_screen.h"

#include "playback/key_map.h"
#include "playback/status_line.h"

namespace tuneplay {

namespace {
constexpr char kClearScreen[] = "\x1b[2J";
constexpr char kClearToLineEnd[] = "\x1b[K";
constexpr int kStatusRow = 3;
constexpr char kStatusSeparator[] = "  ";
constexpr char kKeySeparator[] = "   ";

std::string MoveTo(int row) {
  return "\x1b[" + std::to_string(row) + ";1H";
}

// The playback's keys, then the views' own.
std::vector<std::string> KeyFields() {
  std::vector<std::string> fields = playback::KeyHelpFields();
  const std::vector<std::string>& views = playback::ViewKeyHelpFields();
  fields.insert(fields.end(), views.begin(), views.end());
  return fields;
}

}  // namespace

bool StatusScreen::Show(const std::vector<std::string>& status_fields,
                        const ViewPainter& paint_view) {
  const host::TerminalSize size = session_.Size();
  const std::vector<std::string> rows =
      playback::WrapFields(status_fields, kStatusSeparator, size.columns);
  std::string out;
  if (size.columns != columns_ || size.rows != rows_ || rows.size() != shown_.size()) {
    columns_ = size.columns;
    rows_ = size.rows;
    out += kClearScreen;
    out += MoveTo(1) + playback::FitToColumns(title_, columns_);
    // Two status rows take rows 3 and 4, so the keys start at 3 + 2 + 1 = 6 and row 5 stays blank.
    int row = kStatusRow + static_cast<int>(rows.size()) + 1;
    for (const std::string& keys : playback::WrapFields(KeyFields(), kKeySeparator, columns_)) {
      out += MoveTo(row++) + keys;
    }
    shown_.assign(rows.size(), std::string());
    // The views take the rows under the keys, after a blank one.
    view_.Place(row, 0, columns_, rows_ - row);
    view_.ScreenCleared();
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    // An empty entry in shown_ also means not drawn since the clear, so it never counts as
    // unchanged.
    if (rows[i] == shown_[i] && !shown_[i].empty()) continue;
    out += MoveTo(kStatusRow + static_cast<int>(i)) + rows[i] + kClearToLineEnd;
    shown_[i] = rows[i];
  }
  view_.Clear();
  if (paint_view) paint_view(view_);
  out += view_.Flush();
  return out.empty() || session_.Write(out);
}

}  // namespace tuneplay
