// The result code of PlayTune and PlayTuneFile.
#pragma once

#include <cstdint>
#include <string_view>

namespace player {

// Unsigned 8-bit result of starting a tune; 0 means the tune plays.
using PlayResult = uint8_t;

inline constexpr PlayResult kTunePlays = 0;
inline constexpr PlayResult kNoOplChip = 1;     // OplDetect found no chip at InstallPlayer
inline constexpr PlayResult kNotInstalled = 2;  // InstallPlayer has not run
inline constexpr PlayResult kNotRadTune = 3;    // signature is not "RAD ", or the tune is cut short
inline constexpr PlayResult kWrongVersion = 4;  // version byte is not 0x10
inline constexpr PlayResult kFileNotOpened = 5;    // the file cannot be opened
inline constexpr PlayResult kBadByteRange = 6;     // bad range, or seek, read or close failed
inline constexpr PlayResult kNotEnoughMemory = 7;  // the largest free heap block is too small

// A few words that name a result, for tools that report one ("not a RAD tune").
constexpr std::string_view PlayResultText(PlayResult result) {
  switch (result) {
    case kTunePlays:
      return "the tune plays";
    case kNoOplChip:
      return "no OPL2 chip";
    case kNotInstalled:
      return "player not installed";
    case kNotRadTune:
      return "not a RAD tune";
    case kWrongVersion:
      return "wrong version";
    case kFileNotOpened:
      return "file cannot be opened";
    case kBadByteRange:
      return "bad byte range or file error";
    case kNotEnoughMemory:
      return "not enough memory";
    default:
      return "unknown result";
  }
}

}  // namespace player
