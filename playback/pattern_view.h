// A pattern line of a tune as its entries are stored, for pattern views: found through the order
// list and the pattern offset table by the player's own bounded reads and its rule for passing
// over a line record (player/tune_format.h), never reading outside the tune.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "player/opl_tables.h"

namespace playback {

struct LineEntry {
  uint8_t channel = 0;     // 0 to 8 (the low four bits of the channel byte)
  uint8_t note = 0;        // 0 none, 1 to 12 C# up to the next octave's C, 15 key off
  uint8_t octave = 0;      // the block, 0 to 7
  uint8_t instrument = 0;  // 0 keeps the channel's, 1 to 31
  uint8_t effect = 0;      // 0 none, 1 to 15
  uint8_t parameter = 0;   // with an effect
};

// The entries of line `line` (0 to 63) of the pattern that order entry `order_pos` names, in the
// order they are stored; none for a jump marker, a pattern not stored or a line not stored (or
// stored after a higher one, which the player never plays). Empty when the tune does not walk or
// the order entry lies outside the order list.
std::optional<std::vector<LineEntry>> PatternLine(std::span<const uint8_t> tune, uint16_t order_pos,
                                                  uint8_t line);

// An entry's text, kEntryWidth characters as trackers write it: note and octave ("C#4", "===" key
// off, "---" none), instrument ("01", "--"), effect and parameter in hex ("A05", "---").
inline constexpr int kEntryWidth = 10;
inline constexpr char kEmptyEntryText[] = "--- -- ---";
std::string EntryText(const LineEntry& entry);
// A note as the entries write it: "C#4" for note 1 in octave 4, "===" for a key off, "---" for
// none (0, or 13 and 14, which no note names).
std::string NoteText(uint8_t note, uint8_t octave);
// Each channel's entry text on a line, kEmptyEntryText where it has none.
std::array<std::string, player::kChannelCount> EntryTexts(const std::vector<LineEntry>& entries);

// The line as text, one column of 10 characters for each of the 9 channels separated by '|':
// note and octave ("C#4", "===" key off, "---" none), instrument ("01", "--"), effect and
// parameter in hex ("A05", "---").
std::string PatternLineText(const std::vector<LineEntry>& entries);

}  // namespace playback
