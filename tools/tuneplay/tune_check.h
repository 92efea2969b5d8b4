// What tuneplay finds out about a FILE before anything plays: where its tune begins (--offset, or
// the tune that the build placed behind an intro's program image), whether the tune reads and
// walks as PlayTuneFile would take it, and which of its patterns the file cuts off.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "player/play_result.h"
#include "player/tune_format.h"

namespace tuneplay {

// EmbeddedTuneOffset of an executable that carries the intro's tune (an ELF image, the tune
// behind it, the SAUCE trailer at the end), read from the file itself; empty for any other file.
std::optional<int32_t> EmbeddedTuneOffsetOf(const std::string& path);

struct CheckedTune {
  player::PlayResult result = player::kTunePlays;  // what PlayTuneFile would give, chip aside
  std::vector<uint8_t> bytes;                      // the tune's byte range as read
  player::TuneLayout layout;
};

// Reads the byte range through `files` and walks its header.
CheckedTune CheckTune(platform::FileSystem& files, const std::string& path, int32_t offset,
                      int32_t size);

// The stored patterns whose data does not lie whole inside the tune's bytes: the pattern begins
// at or past their end, or one of its line records runs past it. The player plays such a
// pattern up to the end of the bytes it read, and from there on as empty lines.
std::vector<int> PatternsPastTheEnd(std::span<const uint8_t> tune,
                                    const player::TuneLayout& layout);

// "FILE: patterns 3, 7 lie past the end of the file" (or "pattern 3 lies"); the name printable.
std::string PastTheEndNote(const std::string& path, const std::vector<int>& patterns);

}  // namespace tuneplay
