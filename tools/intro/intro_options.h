// The front end's options. The intro itself reads no arguments; these choose how the host shows
// and sounds the emulated PC, with the faithful behaviour as the default.
#pragma once

#include <string>
#include <vector>

namespace intro_tool {

// The name the intro is installed under, used in its messages and its manual page.
inline constexpr char kProgram[] = "kyrn-intro";

// The whole --help; help2man makes the manual page from it, so every option, key and exit code
// is here and nowhere else.
inline constexpr char kHelp[] =
    "Usage: kyrn-intro [OPTION]...\n"
    "Shows the KyRN '96 loader intro: a starfield, the zooming logo and the palette fade, with\n"
    "its tune played on an emulated OPL2 chip. The intro opens a window when a display is there,\n"
    "else it draws in the terminal. When it has ended, the lines left on the PC's text screen\n"
    "(the farewell line, \"^C\" after a break) are printed on standard output.\n"
    "\n"
    "Options:\n"
    "  --fullscreen     start in desktop fullscreen\n"
    "  --square-pixels  show the 320 x 200 picture with square pixels instead of at 4:3\n"
    "  --scale N        the window's first size: N times 320 x 240, N from 1 to 16 (default 3)\n"
    "  --mute           no sound\n"
    "  --terminal       draw in the terminal even when a display is there\n"
    "  -h, --help       print this text and exit\n"
    "  --version        print the version and exit\n"
    "  --               end of options (the intro takes no operands)\n"
    "\n"
    "Keys:\n"
    "  any key          ends the intro (closing the window counts as a key)\n"
    "  Ctrl+Break       breaks the intro; in the terminal Ctrl-C is the break key\n"
    "  Alt+Enter, F11   toggle desktop fullscreen (window)\n"
    "  Ctrl+F5          save the picture as kyrn-intro-NNNN.png in the current folder (window)\n"
    "  Ctrl+Shift+F5    start or stop recording what is shown and heard as kyrn-intro-NNNN.mkv\n"
    "                   in the current folder (window); Ctrl+Alt+F5 too where the display\n"
    "                   passes it on (an X server takes it as the switch to console 5)\n"
    "\n"
    "Exit status:\n"
    "  0        the intro ended\n"
    "  1        there is neither a display nor a terminal to show it on\n"
    "  2        the command line is wrong\n"
    "  203      the PC's memory is too small for the intro\n"
    "  255      the intro was broken with Ctrl+Break, Ctrl-C or SIGINT\n"
    "  128+N    signal N (SIGTERM, SIGHUP, SIGQUIT) switched the PC off\n";

struct IntroOptions {
  bool fullscreen = false;
  bool square_pixels = false;
  int scale = 3;
  bool mute = false;
  bool terminal = false;
  bool help = false;
  bool version = false;
};

inline constexpr int kMaxScale = 16;

// False with a one-line reason for an unknown option or a bad value.
bool ParseIntroOptions(const std::vector<std::string>& arguments, IntroOptions& options,
                       std::string& error);

}  // namespace intro_tool
