// The intro's executable as the page's PC has it on its disk.
//
// The program's music start-up opens its own executable and plays the tune at
// EmbeddedTuneOffset, to the end of the file. The page has no executable file, so it lays one out
// in the module's file system the way the build lays out the native one: the program image (here
// zeros, as long as the offset the program holds), the tune, the end-of-file mark 0x1A and a
// 128-byte SAUCE record. The tune therefore reaches the player with the same bytes behind it, and
// the run-time heap holds a buffer of the same size, as in intro-capture.
#pragma once

#include <string>

namespace web {

// The tune the module carries (assets/tune.rad).
inline constexpr char kIntroTunePath[] = "/kyrn/tune.rad";

// Writes the executable once and returns its path; empty when it cannot be made.
std::string IntroExecutablePath();

}  // namespace web
