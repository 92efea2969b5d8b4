// A tiny tune that loops through a jump marker, for --loops: entry 0 loads instrument 1 once
// (carrier level kInstrumentLevel) and breaks to entry 1; entries 1 and 2 replay pattern 1 (a
// note without an instrument, so its volume is only ever refreshed, and a break) through a jump
// marker back to entry 1. At Speed 1 an entry lasts two ticks, so the N-th loop is on tick
// 1 + 2 N. With the slow-timer flag (0x41) it ticks at 18.2 Hz, without it (0x01) at 50 Hz.
#pragma once

#include "tests/player/tune_builder.h"

namespace tuneplay_live_test {

inline constexpr uint8_t kBreak = 0xD;
inline constexpr uint8_t kJumpTo = 0x80;  // order entry: jump marker to entry (value & 0x7F)
inline constexpr uint8_t kInstrumentLevel = 0x10;

inline player_test::Bytes FadingTune(uint8_t flags) {
  using player_test::NoteOn;
  using player_test::PatternBuilder;
  const player_test::Record record = {
      0x01, 0x01, kInstrumentLevel, 0x00, 0xF4, 0xF4, 0x77, 0x77, 0x00, 0x00, 0x00};
  return player_test::TuneBuilder()
      .Flags(flags)
      .Instrument(1, record)
      .Orders({0, 1, kJumpTo | 1})
      .Pattern(0, PatternBuilder().Line(0, {NoteOn(0, 4, 1, 1, kBreak, 0)}))
      .Pattern(1, PatternBuilder().Line(0, {NoteOn(0, 4, 5, 0, kBreak, 0)}))
      .Build();
}

}  // namespace tuneplay_live_test
