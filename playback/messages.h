// tuneplay's exit statuses and its one-line messages on standard error ("tuneplay: ..."), which
// the command line and the page share (the page shows standard error as its lines).
#pragma once

#include <cstdio>
#include <string>

#include "player/play_result.h"

namespace playback {

inline constexpr int kExitPlayed = 0;
inline constexpr int kExitNotStarted = 1;  // also: no audio device, an output not written
inline constexpr int kExitBadArguments = 2;

inline int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "tuneplay: %s\n", message.c_str());
  return code;
}

// "not a RAD tune (result 3)": a result in words, with its code.
inline std::string ResultText(player::PlayResult result) {
  return std::string(player::PlayResultText(result)) + " (result " + std::to_string(result) + ")";
}

// "tuneplay: not a RAD tune (result 3)", where there is no file to name.
inline int ResultFailure(player::PlayResult result) {
  return Fail(kExitNotStarted, ResultText(result));
}

}  // namespace playback
