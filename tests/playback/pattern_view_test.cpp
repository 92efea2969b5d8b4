// PatternLine and its text: the entries of a stored line as the player reads them (instrument
// numbers above 15 through the note byte's bit 7, effects with and without a parameter, key off);
// lines not stored, jump markers and patterns not stored are empty; lines stored after a higher
// one, which the player never plays, and a tune cut inside a record show nothing beyond it.
#include "playback/pattern_view.h"

#include <gtest/gtest.h>

#include "tests/player/tune_builder.h"

namespace playback {
namespace {

using player_test::NoteOn;
using player_test::PatternBuilder;
using player_test::TuneBuilder;

constexpr char kEmpty[] = "--- -- ---";

std::string Row(std::initializer_list<std::pair<int, std::string>> columns) {
  std::string line;
  for (int c = 0; c < 9; ++c) {
    if (c != 0) line += '|';
    std::string column = kEmpty;
    for (const auto& [channel, text] : columns) {
      if (channel == c) column = text;
    }
    line += column;
  }
  return line;
}

TEST(PatternViewTest, ShowsTheStoredEntriesOfEachLine) {
  const player_test::Record record = {0x01, 0x02, 0x10, 0x3F, 0xF4, 0xF4, 0x77, 0x77, 0, 0, 0};
  const player_test::Bytes tune =
      TuneBuilder()
          .Flags(0x01)
          .Instrument(1, record)
          .Instrument(17, record)
          .Orders({1, 0x80 | 0, 5})
          .Pattern(1, PatternBuilder()
                          .Line(0, {NoteOn(0, 4, 1, 1, 0xA, 0x05), NoteOn(8, 7, 12, 17)})
                          .Line(3, {NoteOn(2, 0, 15), player_test::Effect(4, 0xD, 0)})
                          .Line(2, {NoteOn(1, 3, 5, 1)}))  // after line 3: never played
          .Build();
  struct Case {
    uint16_t order;
    uint8_t line;
    std::string text;
  };
  const Case cases[] = {
      {0, 0, Row({{0, "C#4 01 A05"}, {8, "C-7 17 ---"}})},
      {0, 3, Row({{2, "=== -- ---"}, {4, "--- -- D00"}})},
      {0, 1, Row({})},  // not stored
      {0, 2, Row({})},  // stored after line 3
      {1, 0, Row({})},  // a jump marker
      {2, 0, Row({})},  // pattern 5 is not stored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.order) + ":" + std::to_string(c.line));
    const std::optional<std::vector<LineEntry>> entries = PatternLine(tune, c.order, c.line);
    ASSERT_TRUE(entries);
    EXPECT_EQ(PatternLineText(*entries), c.text);
  }
  EXPECT_FALSE(PatternLine(tune, 3, 0));  // past the order list
  EXPECT_FALSE(PatternLine(player_test::Bytes{'R', 'A', 'D'}, 0, 0));

  // Cut inside line 0's second entry: the first is shown, nothing is read past the end.
  const player_test::Bytes whole =
      TuneBuilder()
          .Flags(0x01)
          .Orders({0})
          .Pattern(0, PatternBuilder().Line(0, {NoteOn(0, 4, 1), NoteOn(1, 4, 2)}))
          .Build();
  const player_test::Bytes cut(whole.begin(), whole.end() - 2);
  const std::optional<std::vector<LineEntry>> entries = PatternLine(cut, 0, 0);
  ASSERT_TRUE(entries);
  EXPECT_EQ(PatternLineText(*entries), Row({{0, "C#4 -- ---"}}));
}

}  // namespace
}  // namespace playback
