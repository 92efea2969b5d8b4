/*
 * Lays out the pattern view as rows of text: heading, channel header, then a window of pattern
 * lines around the one last played. The playback helpers choose the columns and lines that fit.
 */
#include "web/pattern_text.h"

#include "playback/pattern_grid.h"

namespace web {

namespace {

constexpr char kMuted[] = "muted";
// Where "muted" stands in a channel's header cell: after "ch N ".
constexpr int kMutedOffset = 5;

}  // namespace

PatternText PatternTextView::Text(const playback::Status& status, int columns, int lines,
                                  uint16_t muted) {
  PatternText text;
  std::string heading = "order entry " + std::to_string(status.order_entry) + "  pattern ";
  heading += status.pattern ? std::to_string(*status.pattern) : "--";
  text.rows.push_back(heading);
  const playback::PatternColumns fit = playback::FitColumns(columns);
  std::string header = playback::PatternHeaderText(fit);
  for (int channel = 0; channel < fit.channels; ++channel) {
    // Bit 0 of the mask is channel 0; channels that do not fit are not looked at.
    if ((muted >> channel & 1) != 0) {
      // sizeof counts the terminating zero, hence the minus one.
      header.replace(static_cast<size_t>(playback::EntryStart(channel) + kMutedOffset),
                     sizeof kMuted - 1, kMuted);
    }
  }
  text.rows.push_back(header);
  const std::vector<std::vector<playback::LineEntry>>& entries = lines_.For(status);
  const playback::PatternWindow window = playback::LinesAround(status.line, lines);
  // Two rows stand above the window, so its row 3 is row 5 of the text.
  text.cursor_row = 2 + window.cursor_row;
  for (const int line : window.lines) {
    text.rows.push_back(
        line < 0 ? std::string()
                 : playback::PatternRowText(line, entries[static_cast<size_t>(line)], fit));
  }
  return text;
}

}  // namespace web
