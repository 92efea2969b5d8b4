// The replay engine: line timing, breaks, the order list, the limits on broken tunes, the
// effects and the master-volume fade, each seen in the register writes of every tick.
#include <gtest/gtest.h>

#include <set>

#include "tests/player/player_rig.h"

namespace player_test {
namespace {

// LinearPitch of a note: octave x 344 + F-number - 342.
constexpr uint16_t kPitchCs4 = 4 * 344 + 363 - 342;  // 1,397
constexpr uint16_t kPitchDs4 = 4 * 344 + 408 - 342;  // 1,442

// Channels keyed on by a tick: B0 writes with the key-on bit (notes; no slides in these tunes).
std::vector<int> KeyOns(const std::vector<RegWrite>& writes) {
  std::vector<int> channels;
  for (const RegWrite& w : writes) {
    if (w.reg >= 0xB0 && w.reg <= 0xB8 && (w.value & 0x20)) channels.push_back(w.reg - 0xB0);
  }
  return channels;
}

// Plays `ticks` ticks and lists (tick number from 1, channel) of every key-on.
std::vector<std::pair<int, int>> KeyOnTicks(PlayerRig& rig, int ticks) {
  std::vector<std::pair<int, int>> out;
  for (int t = 1; t <= ticks; ++t) {
    for (int channel : KeyOns(rig.Tick())) out.push_back({t, channel});
  }
  return out;
}

using KeyOnList = std::vector<std::pair<int, int>>;

// --- Line timing and breaks ------------------------------------------------------------------

TEST(ReplayTiming, LineSpacingIsSpeedAndSpeedZeroIs256) {
  for (int speed : {1, 2, 5, 31, 0}) {
    SCOPED_TRACE(speed);
    const Bytes tune = TuneBuilder()
                           .Flags(static_cast<uint8_t>(speed))
                           .Pattern(0, PatternBuilder()
                                           .Line(0, {NoteOn(0, 4, 1)})
                                           .Line(1, {NoteOn(1, 4, 1)})
                                           .Line(2, {NoteOn(2, 4, 1)}))
                           .Build();
    PlayerRig rig;
    rig.Run([&] {
      ASSERT_EQ(rig.StartPaused(tune), player::kTunePlays);
      const int s = speed == 0 ? 256 : speed;
      EXPECT_EQ(KeyOnTicks(rig, 2 * s + 1), (KeyOnList{{1, 0}, {1 + s, 1}, {1 + 2 * s, 2}}));
    });
  }
}

// The target line of a break comes Speed + 1 ticks later (Speed 0: 257), LineNumber is the
// target and the next order entry plays.
TEST(ReplayTiming, BreakComesOneTickLate) {
  for (int speed : {1, 3, 0}) {
    SCOPED_TRACE(speed);
    const Bytes tune = TuneBuilder()
                           .Flags(static_cast<uint8_t>(speed))
                           .Orders({0, 1})
                           .Pattern(0, PatternBuilder().Line(0, {Effect(0, 0xD, 5)}))
                           .Pattern(1, PatternBuilder()
                                           .Line(4, {NoteOn(4, 4, 1)})
                                           .Line(5, {NoteOn(5, 4, 1)})
                                           .Line(6, {NoteOn(6, 4, 1)}))
                           .Build();
    PlayerRig rig;
    rig.Run([&] {
      ASSERT_EQ(rig.StartPaused(tune), player::kTunePlays);
      rig.Tick();
      EXPECT_EQ(rig.player.LineNumber(), 5);  // not incremented on the break tick
      EXPECT_EQ(rig.player.OrderPos(), 1);
      // Counted from the tick after the break: the target Speed + 1 ticks after it, in 8 bits.
      const int target = speed == 0 ? 1 : speed + 1;
      const int spacing = speed == 0 ? 256 : speed;
      EXPECT_EQ(KeyOnTicks(rig, target + spacing), (KeyOnList{{target, 5}, {target + spacing, 6}}));
    });
  }
}

TEST(ReplayTiming, BreakOnLine63MovesOnOnce) {
  const Bytes tune = TuneBuilder()
                         .Flags(0x01)
                         .Orders({0, 1, 2})
                         .Pattern(0, PatternBuilder().Line(63, {Effect(0, 0xD, 2)}))
                         .Pattern(1, PatternBuilder().Line(2, {NoteOn(1, 4, 1)}))
                         .Pattern(2, PatternBuilder().Line(2, {NoteOn(2, 4, 1)}))
                         .Build();
  PlayerRig rig;
  rig.Run([&] {
    ASSERT_EQ(rig.StartPaused(tune), player::kTunePlays);
    rig.Ticks(64);  // line 63 is the 64th tick, and breaks
    EXPECT_EQ(rig.player.OrderPos(), 1);
    EXPECT_EQ(rig.player.LineNumber(), 2);
    EXPECT_EQ(KeyOnTicks(rig, 2), (KeyOnList{{2, 1}}));
  });
}

TEST(ReplayTiming, SetSpeedBeforeABreakCountsAfterItDoesNot) {
  struct Case {
    const char* name;
    std::initializer_list<Entry> line;
    int target_tick;  // the tick of the break's target line
    uint8_t speed_after;
  } cases[] = {
      {"before", {Effect(0, 0xF, 4), Effect(1, 0xD, 0)}, 1 + 5, 4},
      {"after", {Effect(1, 0xD, 0), Effect(0, 0xF, 4)}, 1 + 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes tune = TuneBuilder()
                           .Flags(0x01)
                           .Orders({0, 1})
                           .Pattern(0, PatternBuilder().Line(0, c.line))
                           .Pattern(1, PatternBuilder().Line(0, {NoteOn(3, 4, 1)}))
                           .Build();
    PlayerRig rig;
    rig.Run([&] {
      ASSERT_EQ(rig.StartPaused(tune), player::kTunePlays);
      EXPECT_EQ(KeyOnTicks(rig, 8), (KeyOnList{{c.target_tick, 3}}));
      EXPECT_EQ(rig.player.Speed(), c.speed_after);
    });
  }
}

TEST(ReplayTiming, BreakEndsTheLineAndParameters64UpAreIgnored) {
  const Bytes tune =
      TuneBuilder()
          .Flags(0x01)
          .Orders({0, 1})
          .Pattern(0, PatternBuilder()
                          .Line(0, {NoteOn(0, 4, 1), Effect(1, 0xD, 64), NoteOn(2, 4, 1),
                                    Effect(3, 0xD, 1), NoteOn(4, 4, 1)})
                          .Line(1, {NoteOn(5, 4, 1)}))
          .Pattern(1, PatternBuilder().Line(0, {NoteOn(6, 4, 1)}).Line(1, {NoteOn(7, 4, 1)}))
          .Build();
  PlayerRig rig;
  rig.Run([&] {
    ASSERT_EQ(rig.StartPaused(tune), player::kTunePlays);
    // Tick 1: channels 0 and 2 play, the break to line 1 stops the line before channel 4.
    // Pattern 1's line 1 plays 2 ticks later; pattern 0's line 1 never does.
    EXPECT_EQ(KeyOnTicks(rig, 4), (KeyOnList{{1, 0}, {1, 2}, {3, 7}}));
  });
}

TEST(ReplayTiming, BreakToALineThatIsNotStored) {
  struct Case {
    uint8_t target;
    KeyOnList expected;  // ticks counted from the break's tick
  } cases[] = {
      {5, {{1 + 2 + 4, 3}}},  // line 9 plays at its own number, 4 lines after line 5
      {10, {}},               // nothing at or after line 10: the rest is silent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.target));
    const Bytes tune = TuneBuilder()
                           .Flags(0x01)
                           .Orders({0, 1})
                           .Pattern(0, PatternBuilder().Line(0, {Effect(0, 0xD, c.target)}))
                           .Pattern(1, PatternBuilder()
                                           .Line(3, {NoteOn(2, 4, 1), Effect(5, 0xA, 3)})
                                           .Line(9, {NoteOn(3, 4, 1)}))
                           .Build();
    PlayerRig rig;
    rig.Run([&] {
      ASSERT_EQ(rig.StartPaused(tune), player::kTunePlays);
      EXPECT_EQ(KeyOnTicks(rig, 60), c.expected);
    });
  }
}

// --- The order list --------------------------------------------------------------------------

// Each pattern p keys channel p on at line 0 and breaks at once, so an order position lasts 2
// ticks when its pattern is stored and 64 when it is not.
Bytes OrderTune(Bytes orders) {
  TuneBuilder builder;
  builder.Flags(0x01).Orders(std::move(orders));
  for (uint8_t p = 0; p < 4; ++p) {
    builder.Pattern(p, PatternBuilder().Line(0, {NoteOn(p, 4, 1), Effect(8, 0xD, 0)}));
  }
  return builder.Build();
}

TEST(ReplayOrders, JumpMarkersWrapsAndLimits) {
  struct Case {
    const char* name;
    Bytes orders;
    int ticks;
    KeyOnList expected;
  } cases[] = {
      {"past the end goes on at 0", {1, 2}, 6, {{1, 1}, {3, 2}, {5, 1}}},
      {"entry 0 a marker", {0x82, 3, 1}, 6, {{1, 1}, {3, 1}, {5, 1}}},
      {"marker back to an earlier entry", {0, 2, 0x81, 3}, 8, {{1, 0}, {3, 2}, {5, 2}, {7, 2}}},
      {"marker target past the count counts as 0", {3, 0x85}, 6, {{1, 3}, {3, 3}, {5, 3}}},
      {"markers that lead only to one another", {0x81, 0x80}, 300, {}},
      // The chain stops on entry 1 after 3 markers; 64 empty lines later entry 2 plays.
      {"marker chain, then a pattern", {0x81, 0x80, 2}, 200, {{65, 2}, {131, 2}, {197, 2}}},
      {"pattern number 32..127", {40, 1}, 140, {{65, 1}, {131, 1}}},
      {"pattern not stored", {9, 1}, 66, {{65, 1}}},
      {"order count 0", {}, 200, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerRig rig;
    rig.Run([&] {
      ASSERT_EQ(rig.StartPaused(OrderTune(c.orders)), player::kTunePlays);
      EXPECT_EQ(KeyOnTicks(rig, c.ticks), c.expected);
      EXPECT_LT(rig.player.OrderPos(), std::max<size_t>(c.orders.size(), 1));
    });
  }
}

TEST(ReplayOrders, EntryZeroMarkerLeavesOrderPosOnThePattern) {
  PlayerRig rig;
  rig.Run([&] {
    ASSERT_EQ(rig.StartPaused(OrderTune({0x82, 3, 1})), player::kTunePlays);
    EXPECT_EQ(rig.player.OrderPos(), 2);
    // Chained markers stop after OrderCount of them, standing on a marker.
    ASSERT_EQ(rig.StartPaused(OrderTune({0x81, 0x80, 2})), player::kTunePlays);
    EXPECT_EQ(rig.player.Replay().LinePtr, player::kNone);
    EXPECT_EQ(rig.player.OrderPos(), 1);  // markers followed: 0 -> 1 -> 0 -> 1, then stop
  });
}

// --- Pattern data that breaks the rules, and tunes cut short ----------------------------------

TEST(ReplayLimits, LinesOutOfOrderOrAbove63EndThePattern) {
  struct Case {
    const char* name;
    Bytes pattern;
    KeyOnList expected;
  } cases[] = {
      // Lines 5, 3, 7: 5 plays; 3 never matches, so neither it nor 7 plays.
      {"out of order",
       PatternBuilder()
           .Line(5, {NoteOn(0, 4, 1)})
           .Line(3, {NoteOn(1, 4, 1)})
           .Line(7, {NoteOn(2, 4, 1)})
           .Build(),
       {{6, 0}}},
      {"line 70",
       PatternBuilder().Line(70, {NoteOn(1, 4, 1)}).Line(71, {NoteOn(2, 4, 1)}).Build(),
       {}},
      // Last-line bit on line 2: the record after it belongs to nothing.
      {"data after the last line",
       [] {
         Bytes b = PatternBuilder().Line(2, {NoteOn(0, 4, 1)}).Build();
         Bytes more = PatternBuilder().Line(3, {NoteOn(1, 4, 1)}).Build();
         b.insert(b.end(), more.begin(), more.end());
         return b;
       }(),
       {{3, 0}}},
      // Channel 9 and a channel byte with bit 4 set: passed over with their 4 bytes, nothing
      // written for them, and the entries after them decode.
      {"no such channel",
       {0x00, 0x09, 0x41, 0x1A, 0x05, 0x13, 0x41, 0x1C, 0x20, 0x82, 0x41, 0x10},
       {{1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes tune = TuneBuilder().Flags(0x01).Pattern(0, c.pattern).Build();
    PlayerRig rig;
    rig.Run([&] {
      ASSERT_EQ(rig.StartPaused(tune), player::kTunePlays);
      std::vector<RegWrite> all;
      KeyOnList key_ons;
      for (int t = 1; t <= 64; ++t) {
        auto writes = rig.Tick();
        for (int ch : KeyOns(writes)) key_ons.push_back({t, ch});
        all.insert(all.end(), writes.begin(), writes.end());
      }
      EXPECT_EQ(key_ons, c.expected);
      // Only the note registers of channels 0..2 were written: frequency, key and carrier level.
      const std::set<uint8_t> allowed = {0xA0, 0xA1, 0xA2, 0xB0, 0xB1, 0xB2, 0x43, 0x44, 0x45};
      for (const RegWrite& w : all) EXPECT_TRUE(allowed.count(w.reg)) << w;
    });
  }
}

// Nothing is read outside the tune: a pattern offset past the end plays as not stored; an entry
// cut short by the end of the tune ends the pattern, after the entries before it have played.
TEST(ReplayLimits, PatternDataCutShortByTheEndOfTheTune) {
  struct Case {
    const char* name;
    Bytes tune;
    KeyOnList expected;
  } cases[] = {
      {"offset past the end",
       TuneBuilder()
           .Orders({0, 1})
           .PatternOffset(0, 0xFFF0)
           .Pattern(1, PatternBuilder().Line(0, {NoteOn(1, 4, 1)}))
           .Build(),
       {{65, 1}}},
      {"entry cut short",
       TuneBuilder().Pattern(0, Bytes{0x00, 0x00, 0x41, 0x10, 0x01, 0x41}).Build(),
       {{1, 0}, {65, 0}}},
      {"parameter cut short",
       TuneBuilder().Pattern(0, Bytes{0x00, 0x00, 0x41, 0x10, 0x01, 0x41, 0x1F}).Build(),
       {{1, 0}, {65, 0}}},
      {"no last-line bit before the end",
       TuneBuilder().Pattern(0, Bytes{0x00, 0x80, 0x41, 0x10}).Build(),
       {{1, 0}, {65, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerRig rig;
    rig.Run([&] {
      // The rig holds an exact-size copy, so the sanitizer sees any read past the end.
      ASSERT_EQ(rig.StartPaused(c.tune), player::kTunePlays);
      EXPECT_EQ(KeyOnTicks(rig, 66), c.expected);
    });
  }
}

// --- Notes and effects -----------------------------------------------------------------------

TEST(ReplayNotes, NoteOnWriteOrder) {
  const Bytes tune = TuneBuilder()
                         .Instrument(2, CountingRecord(0x40))
                         .Pattern(0, PatternBuilder().Line(0, {NoteOn(4, 3, 10, 2)}))
                         .Build();
  PlayerRig rig;
  rig.Run([&] {
    ASSERT_EQ(rig.StartPaused(tune), player::kTunePlays);
    // Key off; the instrument's 11 registers; the carrier level refreshed at MasterVolume 64;
    // A0 then B0 with key-on, block 3 and F-number 611 (0x263).
    const std::vector<RegWrite> expected = {{0xB4, 0x00}, {0x29, 0x41}, {0x2C, 0x40}, {0x49, 0x43},
                                            {0x4C, 0x42}, {0x69, 0x45}, {0x6C, 0x44}, {0x89, 0x47},
                                            {0x8C, 0x46}, {0xE9, 0x4A}, {0xEC, 0x49}, {0xC4, 0x48},
                                            {0x4C, 0x42}, {0xA4, 0x63}, {0xB4, 0x2E}};
    EXPECT_EQ(rig.Tick(), expected);
  });
}

TEST(ReplayNotes, EntriesThatPlayNoNote) {
  struct Case {
    const char* name;
    Entry entry;
    std::vector<RegWrite> expected;  // after channel 0 holds a note with carrier level 0x10
  } cases[] = {
      // Key off and instrument load; no volume refresh, no key-on.
      {"note 15 with an instrument",
       NoteOn(0, 4, 15, 2),
       {{0xB0, 0x11},
        {0x20, 0x51},
        {0x23, 0x50},
        {0x40, 0x53},
        {0x43, 0x52},
        {0x60, 0x55},
        {0x63, 0x54},
        {0x80, 0x57},
        {0x83, 0x56},
        {0xE0, 0x5A},
        {0xE3, 0x59},
        {0xC0, 0x58}}},
      {"note 15 alone", NoteOn(0, 2, 15), {{0xB0, 0x11}}},
      // Notes 0, 13 and 14 have no F-number: taken as a key-off.
      {"note 13", NoteOn(0, 4, 13), {{0xB0, 0x11}}},
      {"note 0 with instrument 16", NoteOn(0, 0, 0, 16), {{0xB0, 0x11}}},
      // A note byte 0: the instrument nibble is ignored and only the effect acts.
      {"note byte 0, instrument 2, set volume", {0, 0, 0, 2, 0xC, 20}, {{0x43, 0x3F - 20}}},
      // A tone-slide note outside 1..12 does nothing at all.
      {"note 15 with tone slide", NoteOn(0, 4, 15, 2, 0x3, 9), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Record first{};
    first[2] = 0x10;
    const Bytes tune =
        TuneBuilder()
            .Flags(0x02)
            .Instrument(1, first)
            .Instrument(2, CountingRecord(0x50))
            .Pattern(0, PatternBuilder().Line(0, {NoteOn(0, 4, 1, 1)}).Line(1, {c.entry}))
            .Build();
    PlayerRig rig;
    rig.Run([&] {
      ASSERT_EQ(rig.StartPaused(tune), player::kTunePlays);
      rig.Ticks(2);
      EXPECT_EQ(rig.Tick(), c.expected);
      EXPECT_FALSE(rig.player.Replay().ToneSlideActive[0]);
    });
  }
}

TEST(ReplayNotes, VolumeAfterSetVolumeAndInstrument) {
  Record record{};
  record[2] = 0x90;  // key-scale level 2, attenuation 16: volume 47
  const Bytes tune = TuneBuilder()
                         .Flags(0x01)
                         .Instrument(1, record)
                         .Pattern(0, PatternBuilder()
                                         .Line(0, {NoteOn(0, 4, 1, 1, 0xC, 70)})  // 64 and up: 63
                                         .Line(1, {NoteOn(0, 4, 2)})      // no instrument: kept
                                         .Line(2, {NoteOn(0, 4, 3, 1)})   // back to the record
                                         .Line(3, {NoteOn(0, 4, 4, 9)}))  // undefined: kept
                         .Build();
  PlayerRig rig;
  rig.Run([&] {
    ASSERT_EQ(rig.StartPaused(tune), player::kTunePlays);
    std::vector<uint8_t> levels;
    for (int t = 0; t < 4; ++t) {
      rig.Tick();
      levels.push_back(rig.player.Opl().CarrierLevelShadow[0]);
    }
    EXPECT_EQ(levels, (std::vector<uint8_t>{0x80, 0x80, 0x90, 0x90}));
    EXPECT_TRUE(rig.player.KeyOn(0));
  });
}

TEST(ReplayNotes, TwoEntriesForOneChannelActInOrder) {
  const Bytes tune =
      TuneBuilder()
          .Pattern(0, PatternBuilder().Line(0, {NoteOn(0, 4, 1), Effect(0, 0xC, 10),
                                                NoteOn(0, 5, 1), Effect(0, 0xC, 30)}))
          .Build();
  PlayerRig rig;
  rig.Run([&] {
    ASSERT_EQ(rig.StartPaused(tune), player::kTunePlays);
    const auto writes = rig.Tick();
    EXPECT_EQ(KeyOns(writes), (std::vector<int>{0, 0}));
    EXPECT_EQ(rig.player.Opl().CarrierLevelShadow[0], 0x3F - 30);
    EXPECT_EQ(rig.player.GetChannelPitch(0), kPitchCs4 + 344);
  });
}

// Pitch after each tick of a line at Speed 3 (the slide acts on the line's first tick).
TEST(ReplayEffects, Portamento) {
  struct Case {
    uint8_t effect;
    uint8_t parameter;
    int step;
  } cases[] = {{0x1, 10, 10},     {0x2, 10, -10},  {0x1, 0x80, -128},
               {0x2, 0x80, -128}, {0x1, 0xFF, -1}, {0x2, 0xFF, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.effect) << " " << int(c.parameter));
    const Bytes tune = TuneBuilder()
                           .Flags(0x03)
                           .Pattern(0, PatternBuilder()
                                           .Line(0, {NoteOn(0, 4, 1, 0, c.effect, c.parameter)})
                                           .Line(2, {NoteOn(1, 4, 1)}))
                           .Build();
    PlayerRig rig;
    rig.Run([&] {
      ASSERT_EQ(rig.StartPaused(tune), player::kTunePlays);
      for (int t = 1; t <= 3; ++t) {
        rig.Tick();
        EXPECT_EQ(rig.player.GetChannelPitch(0), static_cast<uint16_t>(kPitchCs4 + t * c.step));
      }
      // Line 1 is not stored, but its line tick ends the slide.
      EXPECT_TRUE(rig.Ticks(3).empty());
    });
  }
}

TEST(ReplayEffects, PortamentoRunsOffTheScaleUnchecked) {
  // From a channel never played (65,194) one step down: 65,193, written as it comes.
  const Bytes tune =
      TuneBuilder().Pattern(0, PatternBuilder().Line(0, {Effect(0, 0x2, 1)})).Build();
  PlayerRig rig;
  rig.Run([&] {
    ASSERT_EQ(rig.StartPaused(tune), player::kTunePlays);
    // 65,193 = block 189, F-number 519 (0x207): 189 x 4 mod 256 = 0xF4.
    EXPECT_EQ(rig.Tick(), (std::vector<RegWrite>{{0xB0, 0xF6}, {0xA0, 0x07}}));
  });
}

TEST(ReplayEffects, ToneSlideGlidesToTheTargetAndStops) {
  const Bytes tune = TuneBuilder()
                         .Flags(0x05)
                         .Pattern(0, PatternBuilder()
                                         .Line(0, {NoteOn(0, 4, 1)})
                                         .Line(1, {NoteOn(0, 4, 3, 2, 0x3, 20)})
                                         .Line(2, {Effect(0, 0x3, 0)}))
                         .Build();
  PlayerRig rig;
  rig.Run([&] {
    ASSERT_EQ(rig.StartPaused(tune), player::kTunePlays);
    rig.Ticks(5);
    // Line 1: the target is set; no key-off, no instrument; the note glides from this tick on.
    auto writes = rig.Tick();
    EXPECT_EQ(writes, (std::vector<RegWrite>{{0xB0, 0x31}, {0xA0, 0x6B + 20}}));
    EXPECT_EQ(rig.player.GetChannelPitch(0), kPitchCs4 + 20);
    rig.Tick();
    EXPECT_EQ(rig.player.GetChannelPitch(0), kPitchCs4 + 40);
    rig.Tick();  // 1,457 would pass 1,442: set to the target exactly, and the slide ends
    EXPECT_EQ(rig.player.GetChannelPitch(0), kPitchDs4);
    EXPECT_FALSE(rig.player.Replay().ToneSlideActive[0]);
    EXPECT_TRUE(rig.Ticks(2).empty());
    // Line 2: effect 3 with parameter 0 keeps speed 20 and the target, which is held: the pitch
    // is written again on that tick and the slide is done.
    EXPECT_EQ(rig.Tick(), (std::vector<RegWrite>{{0xB0, 0x31}, {0xA0, 0x98}}));
    EXPECT_FALSE(rig.player.Replay().ToneSlideActive[0]);
    EXPECT_EQ(rig.player.Replay().ToneSlideSpeed[0], 20);
    EXPECT_TRUE(rig.player.KeyOn(0));
  });
}

TEST(ReplayEffects, ToneSlideDownwardAndWithSpeedZero) {
  const Bytes tune = TuneBuilder()
                         .Flags(0x03)
                         .Pattern(0, PatternBuilder()
                                         .Line(0, {NoteOn(1, 5, 1), NoteOn(2, 4, 3)})
                                         .Line(1, {NoteOn(1, 4, 3, 0, 0x3, 200),  // step -56
                                                   NoteOn(2, 4, 1, 0, 0x3, 0)}))
                         .Build();
  PlayerRig rig;
  rig.Run([&] {
    ASSERT_EQ(rig.StartPaused(tune), player::kTunePlays);
    rig.Ticks(3);
    rig.Tick();
    // Channel 1 from 1,741 down toward 1,442, with the step 200 read as signed -56: p - d is
    // 1,797, still above the target, so the slide runs on, upward.
    EXPECT_EQ(rig.player.GetChannelPitch(1), 1741 + 56);
    // Channel 2 with ToneSlideSpeed 0 (never set): never moves, written every tick.
    EXPECT_EQ(rig.player.GetChannelPitch(2), kPitchDs4);
    EXPECT_TRUE(rig.player.Replay().ToneSlideActive[2]);
    const auto writes = rig.Tick();
    EXPECT_TRUE(Wrote(writes, 0xB2, 0x31) && Wrote(writes, 0xA2, 0x98));
  });
}

// ToneSlideSpeed and ToneSlideTarget belong to no tune: a tone slide without a note in a second
// tune glides toward the target that the first tune left.
TEST(ReplayEffects, ToneSlideStateKeptAcrossTunes) {
  const Bytes first =
      TuneBuilder().Pattern(0, PatternBuilder().Line(0, {NoteOn(0, 4, 3, 0, 0x3, 30)})).Build();
  const Bytes second =
      TuneBuilder()
          .Flags(0x02)
          .Pattern(0, PatternBuilder().Line(0, {NoteOn(0, 4, 1)}).Line(1, {Effect(0, 0x3, 0)}))
          .Build();
  PlayerRig rig;
  rig.Run([&] {
    ASSERT_EQ(rig.StartPaused(first), player::kTunePlays);
    rig.Tick();
    ASSERT_EQ(rig.StartPaused(second), player::kTunePlays);
    rig.Ticks(2);
    rig.Tick();
    EXPECT_EQ(rig.player.GetChannelPitch(0), kPitchCs4 + 30);
    rig.Tick();
    EXPECT_EQ(rig.player.GetChannelPitch(0), kPitchDs4);
  });
}

TEST(ReplayEffects, ToneSlideWithVolumeSlideAfterANote) {
  Record record{};
  record[2] = 0x00;  // volume 63
  const Bytes tune = TuneBuilder()
                         .Flags(0x04)
                         .Instrument(1, record)
                         .Pattern(0, PatternBuilder()
                                         .Line(0, {NoteOn(0, 4, 3, 0, 0x3, 25)})  // target 1,442
                                         .Line(1, {NoteOn(0, 4, 1, 1, 0x5, 4)}))
                         .Build();
  PlayerRig rig;
  rig.Run([&] {
    ASSERT_EQ(rig.StartPaused(tune), player::kTunePlays);
    rig.Ticks(4);
    rig.Tick();  // the note plays at 1,397, then glides 25 up and fades 4 down on the same tick
    EXPECT_TRUE(rig.player.KeyOn(0));
    EXPECT_EQ(rig.player.GetChannelPitch(0), kPitchCs4 + 25);
    EXPECT_EQ(rig.player.Opl().CarrierLevelShadow[0], 4);
    rig.Tick();
    EXPECT_EQ(rig.player.GetChannelPitch(0), kPitchDs4);
    EXPECT_EQ(rig.player.Opl().CarrierLevelShadow[0], 8);
  });
}

TEST(ReplayEffects, VolumeSlideStopsAt0And63) {
  struct Case {
    uint8_t start_attenuation;
    uint8_t parameter;
    std::vector<uint8_t> attenuations;  // after each of 3 ticks; empty: nothing written
  } cases[] = {
      {0x3A, 3, {0x3D, 0x3F, 0x3F}},   // volume 5 -> 2 -> 0 -> 0
      {0x05, 60, {0x00, 0x00, 0x00}},  // volume 58 -> 63, no further
      {0x20, 51, {0x1F, 0x1E, 0x1D}},  // louder by 1
      {0x20, 49, {0x3F, 0x3F, 0x3F}},  // volume 31, 49 quieter: 0 at once
      {0x20, 50, {}},                  // no slide
      {0x20, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.start_attenuation) << " " << int(c.parameter));
    Record record{};
    record[2] = c.start_attenuation;
    const Bytes tune = TuneBuilder()
                           .Flags(0x03)
                           .Instrument(1, record)
                           .Pattern(0, PatternBuilder()
                                           .Line(0, {NoteOn(0, 4, 1, 1)})
                                           .Line(1, {Effect(0, 0xA, c.parameter)}))
                           .Build();
    PlayerRig rig;
    rig.Run([&] {
      ASSERT_EQ(rig.StartPaused(tune), player::kTunePlays);
      rig.Ticks(3);
      std::vector<uint8_t> seen;
      for (int t = 0; t < 3; ++t) {
        for (const RegWrite& w : rig.Tick()) {
          if (w.reg == 0x43) seen.push_back(w.value);
        }
      }
      EXPECT_EQ(seen, c.attenuations);
    });
  }
}

// --- Master-volume fade ----------------------------------------------------------------------

TEST(ReplayFade, StepsEndsAndRefreshesEveryTick) {
  struct Case {
    const char* name;
    uint8_t start;
    int16_t speed;
    uint8_t target;
    std::vector<uint8_t> volumes;  // MasterVolume after each tick until the fade has ended
  } cases[] = {
      {"down one a tick", 64, 256, 60, {63, 62, 61, 60, 60}},  // 59 is beyond: lands on 60
      {"down one every four ticks", 64, 64, 62, {64, 64, 64, 63, 63, 63, 63, 62, 62, 62, 62, 62}},
      {"up", 0, -256, 3, {1, 2, 3, 3}},
      {"up by two", 10, -512, 14, {12, 14, 14}},
      {"down, already below the target", 10, 256, 20, {20}},
      {"down, the step borrows", 10, 0x7FFF, 0, {0}},
      {"up, the step carries", 250, -0x7FFF, 255, {255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerRig rig;
    rig.Run([&] {
      rig.player.InstallPlayer();  // no tune: the fade runs all the same
      rig.player.PlayerPaused = true;
      rig.player.MasterVolume = c.start;
      rig.player.FadeTarget = c.target;
      rig.player.FadeSpeed = c.speed;
      std::vector<uint8_t> volumes;
      for (size_t t = 0; t < c.volumes.size(); ++t) {
        const auto writes = rig.Tick();
        EXPECT_EQ(writes.size(), 9u);  // RefreshAllVolumes on every fade tick, the last too
        volumes.push_back(rig.player.MasterVolume);
      }
      EXPECT_EQ(volumes, c.volumes);
      EXPECT_EQ(rig.player.FadeSpeed, 0);
      EXPECT_TRUE(rig.Tick().empty());
    });
  }
}

}  // namespace
}  // namespace player_test
