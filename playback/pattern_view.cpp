/*
 * Finds one line of a pattern in the tune's bytes, going from the order list through the pattern
 * offset table to the line records, and writes it as fixed-width tracker text. PatternLine does
 * the lookup and unpacks the bits; EntryTexts puts its entries into channel columns, which
 * PatternLineText joins. The byte reads give optionals, so a tune that is cut off ends the search
 * early with the entries found so far.
 */
#include "playback/pattern_view.h"

#include <array>

#include "player/opl_tables.h"
#include "player/tune_format.h"

namespace playback {

namespace {
constexpr uint8_t kKeyOff = 15;
constexpr std::array<const char*, 12> kNoteNames = {"C#", "D-", "D#", "E-", "F-", "F#",
                                                    "G-", "G#", "A-", "A#", "B-", "C-"};
}  // namespace

std::optional<std::vector<LineEntry>> PatternLine(std::span<const uint8_t> tune, uint16_t order_pos,
                                                  uint8_t line) {
  const player::TuneLayout layout = player::WalkTune(tune);
  if (layout.status != player::WalkStatus::kOk || order_pos >= layout.order_count) {
    return std::nullopt;
  }
  std::vector<LineEntry> entries;
  const std::optional<uint8_t> order = player::TuneByte(tune, layout.order_list + order_pos);
  // The tune itself walks, so a marker or a missing pattern gives an empty vector, unlike the
  // nullopt above.
  if (!order || (*order & player::kOrderJumpBit) != 0 || *order >= player::kPatternCount)
    return entries;
  const std::optional<uint16_t> first =
      player::TuneWord(tune, layout.pattern_table + 2 * player::TunePos{*order});
  if (!first || *first == 0) return entries;
  std::optional<player::TunePos> pos = *first;
  int previous = -1;
  while (pos) {
    const std::optional<uint8_t> line_byte = player::TuneByte(tune, *pos);
    if (!line_byte) break;
    const int number = *line_byte & player::kLineNumberMask;
    if (number < previous || number > line) break;  // past it, or never played
    if (number == line) {
      player::TunePos at = *pos + 1;
      for (;;) {
        const std::optional<uint8_t> channel = player::TuneByte(tune, at);
        const std::optional<uint8_t> note = player::TuneByte(tune, at + 1);
        const std::optional<uint8_t> third = player::TuneByte(tune, at + 2);
        if (!channel || !note || !third) break;
        LineEntry entry;
        entry.channel = *channel & 0x0F;
        entry.note = *note & 0x0F;
        entry.octave = (*note >> 4) & 0x07;
        // Bit 7 of the note byte becomes bit 4 of the instrument, above the third byte's high four
        // bits: bytes 0xC1 0x2A give note 1, octave 4, instrument 16 + 2 = 18 and effect 10.
        entry.instrument = static_cast<uint8_t>(((*note & 0x80) >> 3) | (*third >> 4));
        entry.effect = *third & 0x0F;
        if (entry.effect != 0) {
          const std::optional<uint8_t> parameter = player::TuneByte(tune, at + 3);
          // An entry cut off before its parameter is dropped whole; those already pushed stay.
          if (!parameter) break;
          entry.parameter = *parameter;
        }
        entries.push_back(entry);
        if ((*channel & player::kLastEntryBit) != 0) break;
        at += player::ChannelEntrySize(*third);
      }
      break;
    }
    // Tested after the match, so that the last record can itself be the one wanted.
    if ((*line_byte & player::kLastLineBit) != 0) break;
    previous = number;
    pos = player::PassOverLineRecord(tune, *pos);
  }
  return entries;
}

std::string NoteText(uint8_t note, uint8_t octave) {
  // Has to come before the range test, which would turn 15 into "---".
  if (note == kKeyOff) return "===";
  if (note < 1 || note > 12) return "---";
  return std::string(kNoteNames[note - 1]) + static_cast<char>('0' + octave % 10);
}

std::string EntryText(const LineEntry& entry) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = NoteText(entry.note, entry.octave);
  text += ' ';
  if (entry.instrument == 0) {
    text += "--";
  } else {
    text += static_cast<char>('0' + entry.instrument / 10 % 10);
    text += static_cast<char>('0' + entry.instrument % 10);
  }
  text += ' ';
  if (entry.effect == 0) {
    text += "---";
  } else {
    text += kHex[entry.effect & 0x0F];
    text += kHex[entry.parameter >> 4];
    text += kHex[entry.parameter & 0x0F];
  }
  return text;
}

std::array<std::string, player::kChannelCount> EntryTexts(const std::vector<LineEntry>& entries) {
  std::array<std::string, player::kChannelCount> columns;
  columns.fill(kEmptyEntryText);
  for (const LineEntry& entry : entries) {
    // Four bits can also name channels 9 to 15, which have no column. A channel stored twice shows
    // its later entry.
    if (entry.channel < player::kChannelCount) columns[entry.channel] = EntryText(entry);
  }
  return columns;
}

std::string PatternLineText(const std::vector<LineEntry>& entries) {
  const std::array<std::string, player::kChannelCount> columns = EntryTexts(entries);
  std::string line;
  for (size_t c = 0; c < columns.size(); ++c) {
    if (c != 0) line += '|';
    line += columns[c];
  }
  return line;
}

}  // namespace playback
