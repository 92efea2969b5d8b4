// The keyboard: BIOS key words for keys and modifiers, the 15-key ring buffer, the keyboard
// service's two functions, Ctrl-Break, and keys posted from another thread.
#include <gtest/gtest.h>

#include <thread>

#include "platform/keyboard.h"
#include "platform/machine.h"

namespace platform {
namespace {

// Checks the mapping of keys to 16-bit words, then how such words travel to the program. PressKey
// puts a word in the machine's ring at once, while ScheduleAt and PostKey let one arrive during a
// run. BiosKeyWaiting only peeks; BiosReadKey removes the oldest word and waits when there is
// none.
TEST(BiosKeyWord, KeysAndModifiersGiveTheBiosWords) {
  struct Case {
    PcKey key;
    KeyModifiers mods;
    uint16_t word;
  };
  const KeyModifiers none{}, shift{.shift = true}, ctrl{.ctrl = true}, alt{.alt = true};
  // The high byte is the scan code, the low byte the character: A is 0x1E with 0x61, Shift makes
  // it 0x41, Ctrl 0x01. Keys without a character have 0 there, and some combinations change the
  // scan code too, such as Alt-1 with 0x78 for 0x02.
  const Case cases[] = {
      {PcKey::kA, none, 0x1E61},
      {PcKey::kA, shift, 0x1E41},
      {PcKey::kA, ctrl, 0x1E01},
      {PcKey::kZ, ctrl, 0x2C1A},
      {PcKey::kQ, alt, 0x1000},
      {PcKey::k1, none, 0x0231},
      {PcKey::k1, shift, 0x0221},
      {PcKey::k0, none, 0x0B30},
      {PcKey::k2, ctrl, 0x0300},
      {PcKey::k1, alt, 0x7800},
      {PcKey::k0, alt, 0x8100},
      {PcKey::kSpace, none, 0x3920},
      {PcKey::kEnter, none, 0x1C0D},
      {PcKey::kEnter, ctrl, 0x1C0A},
      {PcKey::kEscape, none, 0x011B},
      {PcKey::kBackspace, none, 0x0E08},
      {PcKey::kTab, shift, 0x0F00},
      {PcKey::kMinus, shift, 0x0C5F},
      {PcKey::kSlash, none, 0x352F},
      {PcKey::kF1, none, 0x3B00},
      {PcKey::kF1, shift, 0x5400},
      {PcKey::kF1, ctrl, 0x5E00},
      {PcKey::kF1, alt, 0x6800},
      {PcKey::kF10, none, 0x4400},
      {PcKey::kF12, none, 0x8600},
      {PcKey::kUp, none, 0x4800},
      {PcKey::kLeft, shift, 0x4B00},
      {PcKey::kHome, ctrl, 0x7700},
      {PcKey::kPageDown, none, 0x5100},
      {PcKey::kDelete, none, 0x5300},
      {PcKey::kKeypad7, shift, 0x4737},
      {PcKey::kKeypadEnter, none, 0x1C0D},
      {PcKey::kKeypadMinus, none, 0x4A2D},
      {PcKey::kA, {.shift = true, .ctrl = true}, 0x1E01},  // Ctrl over Shift
      {PcKey::kA, {.ctrl = true, .alt = true}, 0x1E00},    // Alt over Ctrl
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BiosKeyWord(c.key, c.mods), std::optional<uint16_t>(c.word))
        << static_cast<int>(c.key);
  }
}

TEST(BiosKeyWord, ModifiersAloneAndUnmappedCombinationsGiveNothing) {
  for (PcKey key : {PcKey::kLeftShift, PcKey::kRightShift, PcKey::kLeftCtrl, PcKey::kRightCtrl,
                    PcKey::kLeftAlt, PcKey::kRightAlt, PcKey::kCapsLock, PcKey::kNumLock}) {
    EXPECT_EQ(BiosKeyWord(key), std::nullopt);
    EXPECT_EQ(BiosKeyWord(key, {.shift = true, .ctrl = true, .alt = true}), std::nullopt);
  }
  // Ctrl-2 has a word with character 0, but Ctrl-1 has none at all; nullopt keeps the two apart.
  EXPECT_EQ(BiosKeyWord(PcKey::k1, {.ctrl = true}), std::nullopt);
  EXPECT_EQ(BiosKeyWord(PcKey::kEquals, {.ctrl = true}), std::nullopt);
}

TEST(KeyboardBuffer, HoldsFifteenKeysInOrderAndDropsTheSixteenth) {
  Machine m;
  for (uint16_t i = 1; i <= 15; ++i) EXPECT_TRUE(m.PressKey(0x1E00 + i));
  // A full ring refuses the new key and keeps the old ones, as the reads below show.
  EXPECT_FALSE(m.PressKey(0x2000));
  uint16_t word = 0;
  EXPECT_TRUE(m.BiosKeyWaiting(&word));
  EXPECT_EQ(word, 0x1E01);
  EXPECT_TRUE(m.BiosKeyWaiting(nullptr));  // still there
  for (uint16_t i = 1; i <= 15; ++i) EXPECT_EQ(m.BiosReadKey(), 0x1E00 + i);
  EXPECT_FALSE(m.BiosKeyWaiting(&word));
  // The ring wraps: after 15 in and out, 15 more fit again.
  for (uint16_t i = 1; i <= 15; ++i) EXPECT_TRUE(m.PressKey(i));
  EXPECT_FALSE(m.PressKey(0x99));
  // Head and tail are BIOS data area words that a program may read.
  const auto bda = m.Memory(0x40, 0x1A, 4);
  // The ring is 16 words at offsets 0x1E to 0x3D, one left empty so that equal head and tail mean
  // no key. The first 15 keys move both to 0x1E + 30 = 0x3C; 15 more take the tail to 0x3E, which
  // wraps to 0x1E, and on to 0x3A.
  EXPECT_EQ(bda[0] | bda[1] << 8, 0x3C);
  EXPECT_EQ(bda[2] | bda[3] << 8, 0x3A);
}

TEST(KeyboardService, ReadKeyWaitsForAKeyAndReturnsTheWholeWord) {
  Machine m;
  m.ScheduleAt(250'000'000, [&] { m.PressKey(0x4B00); });
  uint16_t word = 0;
  EmuTime when = 0;
  m.Run([&] {
    word = m.BiosReadKey();
    when = m.Now();
  });
  EXPECT_EQ(word, 0x4B00);
  EXPECT_EQ(when, 250'000'000u);
}

TEST(KeyboardService, RepeatedKeyChecksLetTimeRunInTheVirtualClock) {
  Machine m;
  m.ScheduleAt(1'000'000'000, [&] { m.PressKey(0x011B); });
  int checks = 0;
  // Each check without a key must let time pass, or the scheduled key would never come and the
  // loop never end.
  m.Run([&] {
    while (!m.BiosKeyWaiting(nullptr)) ++checks;
  });
  EXPECT_GE(m.Now(), 1'000'000'000u);
  EXPECT_LT(checks, 200);  // one per event (retrace edges, timer), not a spin
}

TEST(KeyboardService, CtrlBreakLeavesAnEmptyKeyWordAndSetsTheBreakFlag) {
  Machine m;
  m.PressCtrlBreak();
  // Preset to a nonzero value, so that the zero below must have been written by the call.
  uint16_t word = 0xFFFF;
  EXPECT_TRUE(m.BiosKeyWaiting(&word));
  EXPECT_EQ(word, 0x0000);
  EXPECT_EQ(m.Memory(0x40, 0x71, 1)[0] & 0x80, 0x80);
}

TEST(HostEdge, KeysPostedFromAnotherThreadArriveInOrder) {
  MachineConfig config;
  config.clock = ClockKind::kReal;
  Machine m(config);
  // The posts may come before or during Run; either way the keys must be kept until read.
  std::thread poster([&] {
    m.PostKey(0x1E61);
    m.PostKey(0x3062);
    m.PostCtrlBreak();
  });
  uint16_t words[3] = {};
  m.Run([&] {
    for (uint16_t& w : words) w = m.BiosReadKey();
  });
  // A std::thread destroyed while joinable ends the process, and the poster uses m, so the join
  // has to come first.
  poster.join();
  EXPECT_EQ(words[0], 0x1E61);
  EXPECT_EQ(words[1], 0x3062);
  EXPECT_EQ(words[2], 0x0000);
}

TEST(HostEdge, RequestPowerOffEndsTheRunWithoutExitProcedures) {
  MachineConfig config;
  config.clock = ClockKind::kReal;
  Machine m(config);
  bool exit_ran = false;
  std::thread requester([&] {
    // Gives the run time to reach its wait for a key, so the request normally interrupts a blocked
    // read.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m.RequestPowerOff(42);
  });
  const int code = m.Run([&] {
    m.SetExitProc(m.RegisterRoutine([&] { exit_ran = true; }));
    // No key ever comes, so only the power-off can end this loop.
    for (;;) m.BiosReadKey();
  });
  requester.join();
  EXPECT_EQ(code, 42);
  EXPECT_FALSE(exit_ran);
  EXPECT_FALSE(m.ExitProceduresRan());
}

}  // namespace
}  // namespace platform
