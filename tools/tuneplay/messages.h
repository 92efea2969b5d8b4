// tuneplay's exit codes and its one-line messages on standard error ("tuneplay: ...").
#pragma once

#include <cstdio>
#include <string>

#include "player/play_result.h"
#include "tools/common/tool_main.h"
#include "tools/tuneplay/failure_reason.h"

namespace tuneplay {

inline constexpr int kExitPlayed = 0;
inline constexpr int kExitNotStarted = 1;  // also: no audio device, an output not written
inline constexpr int kExitBadArguments = 2;
using tools_common::kSignalExitBase;  // 128 + N after signal N in real time

inline int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "tuneplay: %s\n", message.c_str());
  return code;
}

// "tuneplay: missing.rad: No such file or directory (result 5)"
inline int ResultFailure(platform::FileSystem& files, const std::string& path,
                         player::PlayResult result, int32_t offset, int32_t size) {
  return Fail(kExitNotStarted, FailureText(files, path, result, offset, size));
}

// "tuneplay: not a RAD tune (result 3)", where there is no file to name.
inline int ResultFailure(player::PlayResult result) {
  return Fail(kExitNotStarted, std::string(player::PlayResultText(result)) + " (result " +
                                   std::to_string(result) + ")");
}

}  // namespace tuneplay
