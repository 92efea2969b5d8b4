// The real-time mode's face on the terminal, inside a host::TerminalSession (alternate screen,
// cursor hidden): the tune's name on the first row, the status line on the third, the keys on
// the fifth. Only the status row is rewritten as the music plays, and only when it changed.
#pragma once

#include <string>

#include "host/terminal_session.h"

namespace tuneplay {

class StatusScreen {
 public:
  StatusScreen(const host::TerminalSession& session, std::string title)
      : session_(session), title_(std::move(title)) {}

  // Draws the status line (all rows after a change of the terminal's size or of the title). False
  // when the terminal is gone.
  bool Show(const std::string& status);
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
  std::string shown_;
};

}  // namespace tuneplay
