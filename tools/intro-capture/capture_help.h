// kyrn-intro-capture's name and help (its options are read by host/capture_options.h):
//   kyrn-intro-capture [--key-at R] [--break-at R] [--no-chip] [--heap BYTES] [--refreshes N]
//   OUTDIR
#pragma once

#include <string>

#include "playback/session.h"

namespace intro_capture {

// The name the capture is installed under, used in its messages and its manual page.
inline constexpr char kProgram[] = "kyrn-intro-capture";

// The help up to the chip's rate, which comes from its home, and after it.
inline constexpr char kHelpBeforeRate[] =
    "Usage: kyrn-intro-capture [OPTION]... OUTDIR\n"
    "Runs the intro on the emulated PC with a virtual clock, as fast as the host can, and writes\n"
    "what a monitor would show at every vertical retrace in mode 0x13, and its music, to OUTDIR\n"
    "(created when missing; earlier refresh images there are replaced):\n"
    "  refresh-NNNNN.png  refresh N (from 1): the frame buffer and the DAC as retrace N begins\n"
    "                     (more digits when the limit needs them, so that the names sort)\n"
    "  text.txt           the text screen's 25 rows at the end\n"
    "  audio.wav          the music, 16-bit mono at the chip's native rate (";
inline constexpr char kHelpAfterRate[] =
    " Hz)\n"
    "  opl.vgm            the chip's register writes as VGM 1.51, with a GD3 tag\n"
    "\n"
    "Options:\n"
    "  --key-at R      press Space as refresh R begins (0: before the start; at most the limit)\n"
    "  --break-at R    press Ctrl-Break as refresh R begins (0: before the start; at most the\n"
    "                  limit)\n"
    "  --refreshes N   switch the PC off after N refreshes (default 2000)\n"
    "  --no-chip       a PC without an OPL2 chip (the music files hold silence)\n"
    "  --heap BYTES    the heap the program is given (default the machine's)\n"
    "  -h, --help      print this text and exit\n"
    "  --version       print the version and exit\n"
    "  --              end of options (an OUTDIR that begins with -)\n"
    "On a terminal, standard error shows the progress.\n"
    "\n"
    "Exit status:\n"
    "  0        the intro ended (Space at --key-at), or the limit ended a run without --key-at\n"
    "           or --break-at\n"
    "  1        an output file could not be written\n"
    "  2        the command line is wrong\n"
    "  124      switched off at the refresh limit before a key or a break had ended the intro\n"
    "           (one line on standard error says so)\n"
    "  203      the PC's memory (--heap) is too small for the intro\n"
    "  255      the intro was broken (Ctrl-Break at --break-at)\n"
    "  128 + N  stopped by signal N (130 for SIGINT, 143 for SIGTERM): the images so far stay,\n"
    "           text.txt, audio.wav and opl.vgm are not written (one line says so)";

inline std::string Help() {
  return kHelpBeforeRate + std::to_string(playback::kSpanRateHz) + kHelpAfterRate;
}

}  // namespace intro_capture
