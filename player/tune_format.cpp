// The header walk and bounded reads of a tune (layout in tune_format.h).
#include "player/tune_format.h"

namespace player {

std::optional<uint8_t> TuneByte(std::span<const uint8_t> tune, TunePos pos) {
  if (pos >= tune.size()) return std::nullopt;
  return tune[pos];
}

std::optional<uint16_t> TuneWord(std::span<const uint8_t> tune, TunePos pos) {
  if (tune.size() < 2 || pos > tune.size() - 2) return std::nullopt;
  return static_cast<uint16_t>(tune[pos] | (tune[pos + 1] << 8));
}

TuneLayout WalkTune(std::span<const uint8_t> tune) {
  TuneLayout layout;
  // The signature is compared as the two words "RA" and "D "; bytes 4..15 are not examined.
  if (tune.size() < 4 || tune[0] != 'R' || tune[1] != 'A' || tune[2] != 'D' || tune[3] != ' ') {
    layout.status = WalkStatus::kNotRadTune;
    return layout;
  }
  layout.status = WalkStatus::kCutShort;
  auto version = TuneByte(tune, kVersionOffset);
  if (!version) return layout;
  if (*version != kRadVersion10) {
    layout.status = WalkStatus::kWrongVersion;
    return layout;
  }
  auto flags = TuneByte(tune, kFlagsOffset);
  if (!flags) return layout;
  layout.flags = *flags;
  layout.speed = *flags & kFlagSpeedMask;

  TunePos pos = kHeaderSize;
  if (layout.flags & kFlagDescription) {
    layout.description = pos;
    for (;;) {
      auto byte = TuneByte(tune, pos++);
      if (!byte) return layout;
      if (*byte == 0) break;
    }
    layout.description_size = pos - layout.description;
  }

  for (;;) {
    auto number = TuneByte(tune, pos);
    if (!number) return layout;
    ++pos;
    if (*number == 0) break;
    // The record must lie inside the tune; the number byte that follows it is checked next round.
    if (tune.size() - pos < kInstrumentRecordSize) return layout;
    ++layout.instruments_listed;
    if (*number <= kInstrumentCount) {
      layout.instrument_table[*number - 1] = pos;  // a number listed twice takes the later record
    } else {
      ++layout.instruments_passed_over;  // no entry for it: the record is passed over
    }
    pos += kInstrumentRecordSize;
  }

  auto order_count = TuneByte(tune, pos);
  if (!order_count) return layout;
  layout.order_count = *order_count;
  layout.order_list = pos + 1;
  layout.pattern_table = layout.order_list + layout.order_count;
  if (tune.size() < layout.pattern_table + kPatternTableSize) return layout;

  layout.status = WalkStatus::kOk;
  return layout;
}

std::optional<TunePos> PassOverLineRecord(std::span<const uint8_t> tune, TunePos pos) {
  if (!TuneByte(tune, pos)) return std::nullopt;
  ++pos;  // the line byte
  for (;;) {
    auto channel = TuneByte(tune, pos);
    auto instrument_effect = TuneByte(tune, pos + 2);
    if (!channel || !instrument_effect) return std::nullopt;
    pos += ChannelEntrySize(*instrument_effect);
    if (pos > tune.size()) return std::nullopt;
    if (*channel & kLastEntryBit) return pos;
  }
}

}  // namespace player
