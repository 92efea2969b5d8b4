// The header walk: where each part of a tune is found, and what a tune cut short gives.
#include <gtest/gtest.h>

#include "player/tune_format.h"
#include "tests/player/tune_builder.h"

namespace player_test {
namespace {

using player::TuneLayout;
using player::WalkStatus;
using player::WalkTune;

struct WalkCase {
  const char* name;
  Bytes tune;
  player::TunePos first_instrument;  // position of instrument 1's record, or 0
  uint16_t order_count;
  player::TunePos order_list;
};

TEST(TuneWalk, FindsEachPart) {
  const Record r = CountingRecord(0x40);
  const WalkCase cases[] = {
      // No description: the instrument list begins at 18 (number byte), record at 19.
      {"no description", TuneBuilder().Flags(0x02).Instrument(1, r).Orders({0, 1}).Build(), 19, 2,
       18 + 12 + 1 + 1},
      // Empty description: the single 0 byte at 18; list at 19, record at 20.
      {"empty description", TuneBuilder().Description("").Instrument(1, r).Build(), 20, 1,
       19 + 12 + 1 + 1},
      {"description", TuneBuilder().Description("ab\x01z").Instrument(1, r).Build(), 24, 1,
       23 + 12 + 1 + 1},
      // No instruments: the list is the byte 0 and the order count follows it.
      {"no instruments", TuneBuilder().Flags(0x00).Orders({0, 0x80, 3}).Build(), 0, 3, 20},
      // Order count 0: the pattern offset table begins right after the order count byte.
      {"order count 0", TuneBuilder().Orders({}).Build(), 0, 0, 20},
      // Flags bit 5 set changes nothing.
      {"flag bit 5", TuneBuilder().Flags(0x21).Orders({}).Build(), 0, 0, 20},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TuneLayout layout = WalkTune(c.tune);
    ASSERT_EQ(layout.status, WalkStatus::kOk);
    EXPECT_EQ(layout.instrument_table[0], c.first_instrument);
    EXPECT_EQ(layout.order_count, c.order_count);
    EXPECT_EQ(layout.order_list, c.order_list);
    EXPECT_EQ(layout.pattern_table, c.order_list + c.order_count);
    EXPECT_EQ(layout.speed, c.tune[17] & 0x1F);
  }
}

TEST(TuneWalk, InstrumentNumbersOutOfOrderTwiceAndAbove31) {
  const Bytes tune = TuneBuilder()
                         .Flags(0x00)
                         .Instrument(9, CountingRecord(0x10))
                         .Instrument(3, CountingRecord(0x20))
                         .Instrument(40, CountingRecord(0x30))  // no entry: passed over
                         .Instrument(31, CountingRecord(0x40))
                         .Instrument(3, CountingRecord(0x50))  // the later record counts
                         .Build();
  const TuneLayout layout = WalkTune(tune);
  ASSERT_EQ(layout.status, WalkStatus::kOk);
  EXPECT_EQ(layout.instrument_table[8], 19u);
  EXPECT_EQ(layout.instrument_table[2], 19u + 4 * 12);
  EXPECT_EQ(layout.instrument_table[30], 19u + 3 * 12);
  EXPECT_EQ(layout.instruments_passed_over, 1);
  EXPECT_EQ(layout.instruments_listed, 5);
  int defined = 0;
  for (auto pos : layout.instrument_table) defined += pos != 0;
  EXPECT_EQ(defined, 3);
  EXPECT_EQ(layout.order_list, 18u + 5 * 12 + 1 + 1);
}

TEST(TuneWalk, SignatureAndVersion) {
  const Bytes good = TuneBuilder().Build();
  struct Case {
    const char* name;
    size_t index;
    uint8_t value;
    WalkStatus status;
  } cases[] = {
      {"fourth byte 0x21", 3, 0x21, WalkStatus::kNotRadTune},
      {"first byte lower case", 0, 'r', WalkStatus::kNotRadTune},
      {"version 0x11", 16, 0x11, WalkStatus::kWrongVersion},
      {"signature bytes 4..15 anything", 9, 0xFF, WalkStatus::kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes tune = good;
    tune[c.index] = c.value;
    EXPECT_EQ(WalkTune(tune).status, c.status);
  }
}

// Every read of the walk stays inside the tune: cut anywhere before the end of the pattern
// offset table, the tune is refused; whole, it walks.
TEST(TuneWalk, CutShortAnywhereIsRefused) {
  const Bytes tune =
      TuneBuilder().Description("hi").Instrument(2, CountingRecord(1)).Orders({0, 1}).Build();
  const size_t whole = tune.size();  // no patterns: the table is the last part
  for (size_t size = 0; size < whole; ++size) {
    SCOPED_TRACE(size);
    const WalkStatus status = WalkTune(std::span(tune).first(size)).status;
    EXPECT_EQ(status, size < 4 ? WalkStatus::kNotRadTune : WalkStatus::kCutShort);
  }
  EXPECT_EQ(WalkTune(tune).status, WalkStatus::kOk);

  // A description without its closing 0 runs to the end of the tune.
  Bytes open_description(tune.begin(), tune.begin() + 18);
  open_description.insert(open_description.end(), 100, 'x');
  EXPECT_EQ(WalkTune(open_description).status, WalkStatus::kCutShort);
}

// Passing over a LineRecord: effect 0 entries are 3 bytes, every other code 4 (also unused ones).
TEST(TuneWalk, PassOverLineRecord) {
  struct Case {
    const char* name;
    Bytes record;
    std::optional<player::TunePos> end;
  } cases[] = {
      {"one entry, effect 0", {0x05, 0x80, 0x41, 0x10}, 4},
      {"one entry, effect 4 (unused)", {0x05, 0x80, 0x41, 0x14, 0x99}, 5},
      {"three entries", {0x05, 0x00, 0x41, 0x10, 0x01, 0x00, 0x0A, 0x33, 0x82, 0x00, 0x00}, 11},
      {"last entry cut short", {0x05, 0x80, 0x41}, std::nullopt},
      {"parameter cut short", {0x05, 0x80, 0x41, 0x1F}, std::nullopt},
      {"no last-entry bit before the end", {0x05, 0x00, 0x41, 0x10}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(player::PassOverLineRecord(c.record, 0), c.end);
  }
}

}  // namespace
}  // namespace player_test
