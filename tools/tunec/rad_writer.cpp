/*
 * Serialises a parsed Tune front to back into one growing byte vector. WriteRad emits the header
 * and lists, reserves the pattern offset table, and fills in each offset just before WritePattern
 * appends that pattern. Values are packed without range checks, so the parser's limits must hold
 * before it is called.
 */
#include "tools/tunec/rad_writer.h"

#include <cstring>

namespace tunec {
namespace {

constexpr std::uint8_t kFlagDescription = 0x80;
constexpr std::uint8_t kFlagSlowTimer = 0x40;
constexpr std::uint8_t kLastBit = 0x80;  // last entry of a line, last line of a pattern
constexpr std::uint8_t kKeyOffNote = 15;

// Overwrites two existing bytes, low byte first, so 0x1234 becomes 34 12. Both must already be in
// `out`.
void PutU16(std::vector<std::uint8_t>& out, std::size_t at, unsigned value) {
  out[at] = static_cast<std::uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void WriteEntry(std::vector<std::uint8_t>& out, const ChannelEvent& event, bool last) {
  std::uint8_t channel_byte = static_cast<std::uint8_t>(event.channel) | (last ? kLastBit : 0);
  std::uint8_t note_byte = kKeyOffNote;
  std::uint8_t third = 0;  // effect nibble 0: no parameter byte follows
  if (!event.key_off) {
    // The five-bit instrument number is split: bit 4 goes to the top of the note byte, the rest to
    // the high nibble of the third byte. Instrument 18, block 4, note 10 gives 0xCA and 0x20.
    note_byte = static_cast<std::uint8_t>(((event.instrument >> 4) & 1) << 7 | event.block << 4 |
                                          event.note);
    third = static_cast<std::uint8_t>((event.instrument & 0x0F) << 4);
  }
  out.push_back(channel_byte);
  out.push_back(note_byte);
  out.push_back(third);
}

void WritePattern(std::vector<std::uint8_t>& out, const Pattern& pattern) {
  // The last stored line must be known before writing starts, because its line byte carries the
  // end bit. A pattern without events leaves -1 and writes nothing.
  int last_line = -1;
  for (int line = 0; line < kLinesPerPattern; ++line) {
    if (!pattern.lines[line].empty()) last_line = line;
  }
  for (int line = 0; line <= last_line; ++line) {
    const auto& events = pattern.lines[line];
    if (events.empty()) continue;
    out.push_back(static_cast<std::uint8_t>(line) | (line == last_line ? kLastBit : 0));
    for (std::size_t i = 0; i < events.size(); ++i) {
      WriteEntry(out, events[i], i + 1 == events.size());
    }
  }
}

}  // namespace

// Must mirror what WritePattern emits, since a result of 0 decides that a pattern is left out.
int StoredPatternSize(const Pattern& pattern) {
  int size = 0;
  for (const auto& events : pattern.lines) {
    if (!events.empty()) size += 1 + 3 * static_cast<int>(events.size());
  }
  return size;
}

std::vector<std::uint8_t> WriteRad(const Tune& tune) {
  std::vector<std::uint8_t> out(kSignature, kSignature + std::strlen(kSignature));
  out.push_back(kVersion);
  // Flags and speed share one byte: a description, the fast timer and speed 6 give 0x86.
  out.push_back(static_cast<std::uint8_t>((tune.has_description ? kFlagDescription : 0) |
                                          (tune.slow_timer ? kFlagSlowTimer : 0) |
                                          (tune.speed & 0x1F)));
  if (tune.has_description) {
    out.insert(out.end(), tune.description.begin(), tune.description.end());
    out.push_back(0);
  }
  for (const auto& instrument : tune.instruments) {
    out.push_back(static_cast<std::uint8_t>(instrument.number));
    out.insert(out.end(), instrument.record.begin(), instrument.record.end());
  }
  // A zero number ends the list, which is why instruments are numbered from 1.
  out.push_back(0);  // end of the instrument list

  out.push_back(static_cast<std::uint8_t>(tune.order.size()));
  for (const auto& entry : tune.order) {
    out.push_back(static_cast<std::uint8_t>(entry.value | (entry.jump ? 0x80 : 0)));
  }

  const std::size_t table = out.size();
  out.resize(out.size() + 2 * kPatternSlots, 0);
  for (const auto& pattern : tune.patterns) {
    if (StoredPatternSize(pattern) == 0) continue;  // an empty pattern is not stored
    // Offsets count from the start of the file, since `out` holds everything from the signature
    // on.
    PutU16(out, table + 2 * pattern.number, static_cast<unsigned>(out.size()));
    WritePattern(out, pattern);
  }
  return out;
}

}  // namespace tunec
