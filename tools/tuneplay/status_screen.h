// The real-time mode's face on the terminal, inside a host::TerminalSession (alternate screen,
// cursor hidden): the tune's name on the first row, the status from the third, and the keys
// after a blank row; below them, after another blank row, the views (meters, the pattern) in the
// rows left. On a narrow terminal the status and the keys wrap onto more rows, field by field,
// so that nothing is cut that a wider row would show. Only the status rows that changed are
// rewritten as the music plays, and of the views only the cells that changed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/terminal/terminal_cells.h"
#include "host/terminal/terminal_session.h"

namespace tuneplay {

class StatusScreen {
 public:
  using ViewPainter = std::function<void(host::TerminalCells& cells)>;

  StatusScreen(const host::TerminalSession& session, std::string title,
               host::TerminalColours colours = host::TerminalColours::kNone)
      : session_(session), title_(std::move(title)), view_(colours) {}

  // Draws the status (all rows after a change of the terminal's size, of the title or of the
  // status's number of rows) and the views that `paint_view` puts into the rows under the keys
  // (none: those rows stay blank). False when the terminal is gone.
  bool Show(const std::vector<std::string>& status_fields, const ViewPainter& paint_view = {});
  // A new first row (the next FILE), drawn with the next Show.
  void SetTitle(std::string title) {
    if (title == title_) return;
    title_ = std::move(title);
    columns_ = 0;
  }

 private:
  const host::TerminalSession& session_;
  std::string title_;
  int columns_ = 0;
  int rows_ = 0;
  std::vector<std::string> shown_;
  host::TerminalCells view_;
};

}  // namespace tuneplay
