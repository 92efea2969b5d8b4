// tuneplay --info: the header walk's findings, printed as "key: value" lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "formats/vgm.h"
#include "player/play_result.h"
#include "player/tune_format.h"

namespace tuneplay {

// Prints what WalkTune found in `tune`; the description as text, one indented line for each of
// its lines.
void PrintTuneInfo(std::FILE* out, std::span<const uint8_t> tune, const player::TuneLayout& layout);

// The tune's description as UTF-8 text, decoded from code page 437 (the PC's characters; the
// control codes below 0x20 as the PC's screen shows them, line ends as they stand). Empty when
// the tune has none.
std::string DescriptionText(std::span<const uint8_t> tune, const player::TuneLayout& layout);

// A VGM's tag for `tune`, read from `path`: the description as its title (the file's name when
// the tune has none), tuneplay and its version as the converter.
formats::Gd3Tag TuneTag(const std::string& path, std::span<const uint8_t> tune);

}  // namespace tuneplay
