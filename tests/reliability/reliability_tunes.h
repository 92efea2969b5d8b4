// The few tunes the reliability tests play, built byte by byte with the player tests' builder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/player/tune_builder.h"

namespace reliability {

using player_test::Bytes;

inline constexpr uint8_t kFiftyHzSpeed1 = 0x01;    // slow-timer flag clear: the timer goes to 50 Hz
inline constexpr uint8_t kSlowTimerSpeed2 = 0x42;  // ticked at the BIOS rate, a line every 2 ticks

// A tune that keeps the chip busy: two instruments, notes on three channels on every other
// line, slides, a volume slide and a set volume, and a jump marker that loops it.
inline Bytes BusyTune(uint8_t flags = kFiftyHzSpeed1) {
  using player_test::Effect;
  using player_test::NoteOn;
  player_test::PatternBuilder pattern;
  for (uint8_t line = 0; line < 64; line += 2) {
    pattern.Line(line, {NoteOn(0, 4, static_cast<uint8_t>(1 + line % 12), 1, 0x1, 3),
                        NoteOn(3, 3, 5, 2, 0xA, 2), NoteOn(8, 5, 9, 1, 0xC, 40)});
  }
  return player_test::TuneBuilder()
      .Flags(flags)
      .Instrument(1, player_test::CountingRecord(0x10))
      .Instrument(2, player_test::CountingRecord(0x40))
      .Orders({0, 1, 0x80})
      .Pattern(0, pattern)
      .Pattern(1, player_test::PatternBuilder()
                      .Line(0, {Effect(1, 0x3, 4)})
                      .Line(5, {NoteOn(1, 2, 12, 2, 0x3, 8), Effect(2, 0xD, 10)}))
      .Build();
}

// The file an intro is started from: a program image of `image_size` bytes, then the tune.
inline Bytes ExecutableWithTune(const Bytes& tune, uint32_t image_size = 24'698) {
  Bytes file(image_size + tune.size(), 0x90);
  std::copy(tune.begin(), tune.end(), file.begin() + image_size);
  return file;
}

}  // namespace reliability
