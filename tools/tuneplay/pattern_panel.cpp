/*
 * Draws the pattern that plays as text rows, then colours the parts over them. The text and the
 * column positions come from the pattern grid's functions, and PutEntry cuts each entry back out
 * of the finished row text, so both must agree on the layout. Two rows go to the headings; the
 * rest form a window around the status's line.
 */
#include "tools/tuneplay/pattern_panel.h"

#include <string>

#include "playback/pattern_grid.h"
#include "tools/tuneplay/view_styles.h"

namespace tuneplay {

namespace vs = view_styles;

namespace {

// The parts of an entry's text ("C-4 05 A10"): note, instrument, effect, each dim while empty.
void PutEntry(host::TerminalCells& cells, int row, int column, const std::string& text,
              bool cursor) {
  const auto style = [&](host::CellStyle part, bool empty) {
    const host::CellStyle chosen = empty ? vs::kDim : part;
    return cursor ? vs::OnCursor(chosen) : chosen;
  };
  // The parts sit at fixed places, 0 to 2, 4 to 5 and 7 to 9; substr throws if the text has fewer
  // than 7 characters.
  const std::string note = text.substr(0, 3);
  const std::string instrument = text.substr(4, 2);
  const std::string effect = text.substr(7, 3);
  const host::CellStyle gap = cursor ? vs::OnCursor(vs::kPlain) : vs::kDim;
  column = cells.Put(row, column, note, style(vs::kNote, note == "---"));
  column = cells.Put(row, column, " ", gap);
  column = cells.Put(row, column, instrument, style(vs::kInstrument, instrument == "--"));
  column = cells.Put(row, column, " ", gap);
  cells.Put(row, column, effect, style(vs::kEffect, effect == "---"));
}

}  // namespace

void PatternPanel::Draw(host::TerminalCells& cells, int top, int rows,
                        const playback::Status& status, uint16_t muted) {
  if (rows <= 0) return;
  std::string heading = "order entry " + std::to_string(status.order_entry) + "  pattern ";
  heading += status.pattern ? std::to_string(*status.pattern) : "--";
  cells.Put(top, 0, heading, vs::kHeading);
  if (rows < 2) return;
  const playback::PatternColumns columns = playback::FitColumns(cells.Columns());
  cells.Put(top + 1, 0, playback::PatternHeaderText(columns), vs::kDim);
  for (int channel = 0; channel < columns.channels; ++channel) {
    if ((muted >> channel & 1) != 0) {
      // From offset 5 the five letters fill the second half of the ten-character entry, so they
      // end where it ends.
      cells.Put(top + 1, playback::EntryStart(channel) + 5, "muted", vs::kClip);
    }
  }
  const std::vector<std::vector<playback::LineEntry>>& lines = lines_.For(status);
  const playback::PatternWindow window = playback::LinesAround(status.line, rows - 2);
  for (size_t i = 0; i < window.lines.size(); ++i) {
    const int row = top + 2 + static_cast<int>(i);
    const int line = window.lines[i];
    // A negative number marks a window row with no line to show; it is skipped but still counted,
    // so the other lines and the cursor keep their places.
    if (line < 0) continue;
    const bool cursor = static_cast<int>(i) == window.cursor_row;
    const std::string text =
        playback::PatternRowText(line, lines[static_cast<size_t>(line)], columns);
    const host::CellStyle plain = cursor ? vs::OnCursor(vs::kPlain) : vs::kDim;
    // The whole row goes first, giving the gaps and margins their style; the line number and the
    // entries are then put over it, so this order matters.
    cells.Put(row, 0, text, plain);
    if (cursor)
      cells.Put(row, 0, text.substr(0, playback::kLineNumberWidth), vs::OnCursor(vs::kNote));
    for (int channel = 0; channel < columns.channels; ++channel) {
      const int start = playback::EntryStart(channel);
      PutEntry(cells, row, start, text.substr(static_cast<size_t>(start), playback::kEntryWidth),
               cursor);
    }
  }
}

}  // namespace tuneplay
