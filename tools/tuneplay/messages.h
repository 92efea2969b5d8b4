// tuneplay's exit codes and its one-line messages on standard error ("tuneplay: ...").
#pragma once

#include <cstdio>
#include <string>

#include "player/play_result.h"

namespace tuneplay {

inline constexpr int kExitPlayed = 0;
inline constexpr int kExitNotStarted = 1;  // also: no audio device, an output not written
inline constexpr int kExitBadArguments = 2;

inline int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "tuneplay: %s\n", message.c_str());
  return code;
}

// "tuneplay: not a RAD tune (result 3)"
inline int ResultFailure(player::PlayResult result) {
  return Fail(kExitNotStarted, std::string(player::PlayResultText(result)) + " (result " +
                                   std::to_string(result) + ")");
}

}  // namespace tuneplay
