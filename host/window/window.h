// The SDL2 window front end as the tools open it (host/window/sdl_window.h has the window itself).
#pragma once

#include <memory>
#include <string>

#include "host/live_front_end.h"

namespace host {

struct WindowOptions {
  std::string title;
  std::string program;      // the name that begins the window's lines on standard error
  std::string file_prefix;  // screenshots and recordings: PREFIX-0001.png, PREFIX-0001.mkv
  bool fullscreen = false;
  bool square_pixels = false;
  int scale = 3;  // the window's first size: 320 x 240 (or 320 x 200) times this
};

// The emulated monitor in a desktop window; null when no display can be opened.
std::unique_ptr<LiveFrontEnd> OpenWindow(const WindowOptions& options);

}  // namespace host
