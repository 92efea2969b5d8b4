// Tiny RAD 1.0 tunes built byte by byte for the player's tests.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace player_test {

using Bytes = std::vector<uint8_t>;
using Record = std::array<uint8_t, 11>;

// One ChannelEntry. Without a note and with an instrument below 16 the note byte is 0.
struct Entry {
  uint8_t channel = 0;
  uint8_t octave = 0;
  uint8_t note = 0;  // 1..12, 15 key off, 0 none
  uint8_t instrument = 0;
  uint8_t effect = 0;
  uint8_t parameter = 0;
};

inline Entry NoteOn(uint8_t channel, uint8_t octave, uint8_t note, uint8_t instrument = 0,
                    uint8_t effect = 0, uint8_t parameter = 0) {
  return {channel, octave, note, instrument, effect, parameter};
}
inline Entry Effect(uint8_t channel, uint8_t effect, uint8_t parameter) {
  return {channel, 0, 0, 0, effect, parameter};
}

// Appends the entry's 3 or 4 bytes; `last` sets bit 7 of the channel byte.
inline void AppendEntry(Bytes& out, const Entry& e, bool last) {
  out.push_back(static_cast<uint8_t>(e.channel | (last ? 0x80 : 0)));
  out.push_back(static_cast<uint8_t>(((e.instrument >> 4) << 7) | (e.octave << 4) | e.note));
  out.push_back(static_cast<uint8_t>(((e.instrument & 0x0F) << 4) | e.effect));
  if (e.effect != 0) out.push_back(e.parameter);
}

// A pattern as stored lines: each Line call appends a LineRecord; Bytes() marks the last one.
class PatternBuilder {
 public:
  PatternBuilder& Line(uint8_t line, std::initializer_list<Entry> entries) {
    last_line_byte_ = bytes_.size();
    bytes_.push_back(line);
    size_t i = 0;
    for (const Entry& e : entries) AppendEntry(bytes_, e, ++i == entries.size());
    return *this;
  }
  Bytes Build() const {
    Bytes out = bytes_;
    if (!out.empty()) out[last_line_byte_] |= 0x80;
    return out;
  }

 private:
  Bytes bytes_;
  size_t last_line_byte_ = 0;
};

// A whole tune: header, optional description, instruments, order list, pattern offset table,
// then the patterns' data in pattern-number order.
class TuneBuilder {
 public:
  TuneBuilder& Flags(uint8_t flags) {
    flags_ = flags;
    return *this;
  }
  TuneBuilder& Description(std::string text) {
    flags_ |= 0x80;
    description_ = std::move(text);
    return *this;
  }
  TuneBuilder& Instrument(uint8_t number, const Record& record) {
    instruments_.push_back({number, record});
    return *this;
  }
  TuneBuilder& Orders(Bytes orders) {
    orders_ = std::move(orders);
    return *this;
  }
  TuneBuilder& Pattern(uint8_t number, Bytes data) {
    patterns_[number] = std::move(data);
    return *this;
  }
  TuneBuilder& Pattern(uint8_t number, const PatternBuilder& pattern) {
    return Pattern(number, pattern.Build());
  }
  // Raw pattern-table entry (offsets that point anywhere).
  TuneBuilder& PatternOffset(uint8_t number, uint16_t offset) {
    raw_offsets_[number] = offset;
    return *this;
  }

  Bytes Build() const {
    Bytes out = {'R', 'A', 'D', ' ', 'b', 'y', ' ', 't', 'e', 's', 't', 's', ' ', ' ', ' ', ' '};
    out.push_back(0x10);
    out.push_back(flags_);
    if (flags_ & 0x80) {
      out.insert(out.end(), description_.begin(), description_.end());
      out.push_back(0);
    }
    for (const auto& [number, record] : instruments_) {
      out.push_back(number);
      out.insert(out.end(), record.begin(), record.end());
    }
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(orders_.size()));
    out.insert(out.end(), orders_.begin(), orders_.end());
    const size_t table = out.size();
    out.resize(out.size() + 64, 0);
    for (const auto& [number, data] : patterns_) {
      const size_t offset = out.size();
      out[table + 2 * number] = offset & 0xFF;
      out[table + 2 * number + 1] = static_cast<uint8_t>(offset >> 8);
      out.insert(out.end(), data.begin(), data.end());
    }
    for (const auto& [number, offset] : raw_offsets_) {
      out[table + 2 * number] = offset & 0xFF;
      out[table + 2 * number + 1] = static_cast<uint8_t>(offset >> 8);
    }
    return out;
  }

 private:
  uint8_t flags_ = 0x01;  // 50 Hz, Speed 1
  std::string description_;
  std::vector<std::pair<uint8_t, Record>> instruments_;
  Bytes orders_ = {0};
  std::map<uint8_t, Bytes> patterns_;
  std::map<uint8_t, uint16_t> raw_offsets_;
};

// An instrument whose bytes are easy to spot: byte i = base + i.
inline Record CountingRecord(uint8_t base) {
  Record r;
  for (int i = 0; i < 11; ++i) r[i] = static_cast<uint8_t>(base + i);
  return r;
}

}  // namespace player_test
