// Why a tune did not start, as a user reads it: "missing.rad: No such file or directory
// (result 5)". The player gives only its result code; the reason behind a file's result is found
// here, on the host, by looking at the path once more after the run, the player left as it is.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_system.h"
#include "player/play_result.h"

namespace host {

// "PATH: REASON (result N)". For 5 (cannot be opened) the operating system's reason (a missing
// file, a folder, a permission); for 6 what is wrong with the byte range; else the result's own
// words. The file's size comes through `files`, as the player read it; the path is shown with its
// control characters escaped.
std::string FailureText(platform::FileSystem& files, const std::string& path,
                        player::PlayResult result, int32_t offset, int32_t size);

}  // namespace host
