// The tune as the score describes it, before it is laid out as RAD 1.0 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tunec {

inline constexpr int kChannels = 9;
inline constexpr int kLinesPerPattern = 64;
inline constexpr int kPatternSlots = 32;
inline constexpr int kInstrumentSlots = 31;
inline constexpr int kRecordBytes = 11;

// One channel entry of a line: a note with its instrument, or a key-off. Effects are never used.
struct ChannelEvent {
  int channel = 0;
  bool key_off = false;
  int block = 0;  // OPL2 block 0..7
  int note = 0;   // 1..12: C# .. B, then the C above B in the same block
  int instrument = 0;
};

struct Instrument {
  int number = 0;
  std::string name;
  std::array<std::uint8_t, kRecordBytes> record{};  // raw register values, file order
};

struct Pattern {
  int number = 0;
  std::string name;
  std::array<std::vector<ChannelEvent>, kLinesPerPattern> lines;  // ascending channel in each line
};

struct OrderEntry {
  bool jump = false;
  int value = 0;  // pattern number, or the order entry a jump marker leads to
};

struct Tune {
  std::string description;  // without its closing 0 byte
  bool has_description = false;
  bool slow_timer = false;
  int speed = 6;
  std::vector<Instrument> instruments;  // in the order they are stored
  std::vector<OrderEntry> order;
  std::vector<Pattern> patterns;  // in the order they are stored
  std::optional<int> expected_size;
};

}  // namespace tunec
