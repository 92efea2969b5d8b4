// The RAD 1.0 tune layout and the header walk.
//
//   offset 0   16 bytes  signature; bytes 0..3 must be "RAD ", 4..15 are not examined
//   offset 16   1 byte   version, 0x10
//   offset 17   1 byte   flags: bit 7 description follows, bit 6 slow-timer tune,
//                        bit 5 unused, bits 0..4 initial Speed
//   offset 18            description (flags bit 7 only): bytes up to and including the first 0
//   follows              instrument list: (number 1..31, 11-byte InstrumentRecord)..., then 0
//   follows     1 byte   order count N
//   follows     N bytes  order list: 0x00..0x7F pattern number, 0x80..0xFF jump to entry & 0x7F
//   follows    64 bytes  pattern offset table: 32 little-endian words, 0 = pattern not stored
//
// A tune in memory is a span of bytes, and nothing here reads outside it: a walk that would
// read past the end of the span reports the tune as cut short.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "player/play_result.h"

namespace player {

// A byte offset from the tune's first byte; 0 ("none") never locates an instrument or pattern.
using TunePos = uint32_t;
inline constexpr TunePos kNone = 0;

inline constexpr int kInstrumentCount = 31;
inline constexpr int kPatternCount = 32;
inline constexpr int kInstrumentRecordSize = 11;
inline constexpr int kPatternTableSize = 2 * kPatternCount;
inline constexpr int kLinesPerPattern = 64;

inline constexpr TunePos kVersionOffset = 16;
inline constexpr TunePos kFlagsOffset = 17;
inline constexpr TunePos kHeaderSize = 18;  // TuneHeader: signature, version, flags
inline constexpr uint8_t kRadVersion10 = 0x10;

inline constexpr uint8_t kFlagDescription = 0x80;
inline constexpr uint8_t kFlagSlowTimer = 0x40;
inline constexpr uint8_t kFlagSpeedMask = 0x1F;

inline constexpr uint8_t kLastLineBit = 0x80;  // line byte: last stored line of the pattern
inline constexpr uint8_t kLineNumberMask = 0x7F;
inline constexpr uint8_t kLastEntryBit = 0x80;  // channel byte: last entry of the line
inline constexpr uint8_t kOrderJumpBit = 0x80;  // order entry: jump marker

enum class WalkStatus : uint8_t {
  kOk,
  kNotRadTune,    // bytes 0..3 are not "RAD ", or the tune ends before them
  kWrongVersion,  // byte 16 is not 0x10
  kCutShort,      // signature fine, but the version, flags or a part of the walk lies past the end
};

// What the header walk found.
struct TuneLayout {
  WalkStatus status = WalkStatus::kNotRadTune;
  uint8_t flags = 0;
  uint8_t speed = 0;              // flags AND 0x1F
  TunePos description = kNone;    // first byte of the description, kNone when flags bit 7 is clear
  uint32_t description_size = 0;  // bytes of the description, its closing 0 included
  std::array<TunePos, kInstrumentCount> instrument_table{};  // entry n - 1: instrument n's record
  uint16_t instruments_listed = 0;       // items in the instrument list, also those passed over
  uint16_t instruments_passed_over = 0;  // items with a number above 31: nothing stored
  uint16_t order_count = 0;
  TunePos order_list = kNone;
  TunePos pattern_table = kNone;
};

// Checks the signature and version and walks the header: description, instrument list, order
// count and order list, pattern offset table. kOk only when all of them lie inside the tune.
TuneLayout WalkTune(std::span<const uint8_t> tune);

// The result code of a tune with this walk status: kTunePlays for a tune that PlayTune starts,
// kWrongVersion for a wrong version byte, and kNotRadTune for a wrong signature or a tune that is
// cut short.
constexpr PlayResult WalkResult(WalkStatus status) {
  switch (status) {
    case WalkStatus::kOk:
      return kTunePlays;
    case WalkStatus::kWrongVersion:
      return kWrongVersion;
    case WalkStatus::kNotRadTune:
    case WalkStatus::kCutShort:
      break;
  }
  return kNotRadTune;
}

// Bounded reads: empty when the bytes lie (partly) outside the tune.
std::optional<uint8_t> TuneByte(std::span<const uint8_t> tune, TunePos pos);
std::optional<uint16_t> TuneWord(std::span<const uint8_t> tune, TunePos pos);

// Length of the ChannelEntry whose third byte is `instrument_effect`: 3 bytes, 4 with an effect.
constexpr uint32_t ChannelEntrySize(uint8_t instrument_effect) {
  return (instrument_effect & 0x0F) != 0 ? 4 : 3;
}

// Passes over the LineRecord at `pos` without acting on it: the line byte, then each entry's 3
// or 4 bytes up to the entry whose channel byte has bit 7 set. Returns the position after it, or
// empty when the record runs past the end of the tune.
std::optional<TunePos> PassOverLineRecord(std::span<const uint8_t> tune, TunePos pos);

}  // namespace player
