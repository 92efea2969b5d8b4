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

// Reads the byte range of a tune file by PlayTuneFile's rule (player::TuneFileRange: size 0 to
// the end of the file, at most 65,528 bytes). On failure returns the result code PlayTuneFile would
// give (5 cannot open, 6 bad range or read error) and leaves `bytes` empty.
player::PlayResult ReadTuneRange(const std::string& path, int32_t offset, int32_t size,
                                 std::vector<uint8_t>& bytes);

// Prints what WalkTune found in `tune`; the description as text, one indented line for each of
// its lines.
void PrintTuneInfo(std::FILE* out, std::span<const uint8_t> tune, const player::TuneLayout& layout);

// The tune's description as UTF-8 text, decoded from code page 437 (the PC's characters; the
// control codes below 0x20 as the PC's screen shows them, line ends as they stand). Empty when
// the tune has none.
std::string DescriptionText(std::span<const uint8_t> tune, const player::TuneLayout& layout);

// A VGM's tag for the tune in `path`: the description as its title (the file's name when the
// tune has none), tuneplay and its version as the converter.
formats::Gd3Tag TuneTag(const std::string& path, int32_t offset, int32_t size);

}  // namespace tuneplay
