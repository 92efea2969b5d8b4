// The front end's options. The intro itself reads no arguments; these choose how the host shows
// and sounds the emulated PC, with the faithful behaviour as the default.
#pragma once

#include <string>
#include <vector>

namespace intro_tool {

inline constexpr char kUsage[] =
    "usage: intro [--fullscreen] [--square-pixels] [--scale N] [--mute] [--terminal] [--help]";

inline constexpr char kHelp[] =
    "usage: intro [OPTION]...\n"
    "Shows the KyRN '96 loader intro in a window, or in the terminal when there is no display.\n"
    "Any key ends it; Ctrl-C (or Ctrl+Break in the window) breaks it.\n"
    "\n"
    "  --fullscreen     start in desktop fullscreen (Alt+Enter or F11 toggles it)\n"
    "  --square-pixels  show the 320 x 200 picture with square pixels instead of at 4:3\n"
    "  --scale N        the window's first size: N times 320 x 240 (default 3)\n"
    "  --mute           no sound\n"
    "  --terminal       draw in the terminal even when a display is there\n"
    "  --help           this text\n"
    "\n"
    "In the window, Ctrl+F5 saves the picture as kyrn-intro-NNNN.png in the current folder.";

struct IntroOptions {
  bool fullscreen = false;
  bool square_pixels = false;
  int scale = 3;
  bool mute = false;
  bool terminal = false;
  bool help = false;
};

inline constexpr int kMaxScale = 16;

// False with a one-line reason for an unknown option or a bad value.
bool ParseIntroOptions(const std::vector<std::string>& arguments, IntroOptions& options,
                       std::string& error);

}  // namespace intro_tool
