// The screen, palette and keyboard services through the machine's DAC, ports and keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "intro/intro.h"
#include "platform/machine.h"

namespace intro_test {
namespace {

// A DAC load with the cases that matter in the first entries and a spread of values behind.
std::array<uint8_t, 768> TestPalette() {
  std::array<uint8_t, 768> palette{};
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>((i * 37) % 64);
  const uint8_t first[] = {0, 0, 0, 63, 63, 63, 0, 0, 2, 10, 20, 40, 1, 0, 63};
  std::copy(std::begin(first), std::end(first), palette.begin());
  return palette;
}

TEST(FadePaletteStepTest, EachStepTakesOneOffEveryComponentDownToZero) {
  platform::Machine machine;
  const std::array<uint8_t, 768> start = TestPalette();
  std::vector<std::array<uint8_t, 768>> after_step;  // after_step[k - 1]: after k steps
  machine.Run([&] {
    intro::Intro program(machine);
    machine.BiosSetDacBlock(0, 256, start);
    for (int step = 1; step <= 64; ++step) {
      program.FadePaletteStep();
      after_step.push_back(machine.DacSnapshot());
    }
  });
  ASSERT_EQ(after_step.size(), 64u);
  for (int k = 1; k <= 64; ++k) {
    for (size_t i = 0; i < start.size(); ++i) {
      ASSERT_EQ(after_step[k - 1][i], std::max(0, start[i] - k)) << "step " << k << ", value " << i;
    }
  }
  // The hues drift: (10, 20, 40) goes (0, 10, 30) after 10 steps; (0, 0, 2) is black after 2.
  EXPECT_EQ(std::vector<uint8_t>(after_step[9].begin() + 9, after_step[9].begin() + 12),
            (std::vector<uint8_t>{0, 10, 30}));
  EXPECT_EQ(std::vector<uint8_t>(after_step[1].begin() + 6, after_step[1].begin() + 9),
            (std::vector<uint8_t>{0, 0, 0}));
  // After 63 steps all is black, and the 64th changes nothing.
  EXPECT_TRUE(
      std::all_of(after_step[62].begin(), after_step[62].end(), [](uint8_t v) { return v == 0; }));
  EXPECT_EQ(after_step[63], after_step[62]);
}

TEST(FadePaletteStepTest, ReadsThenWritesEveryEntryWithItsOwnIndexWrite) {
  platform::Machine machine;
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  machine.Run([&] {
    intro::Intro program(machine);
    machine.BiosSetDacBlock(0, 256, TestPalette());
    machine.OnPortWrite(
        [&](uint16_t port, uint8_t value, platform::EmuTime) { writes.emplace_back(port, value); });
    program.FadePaletteStep();
  });
  // 256 read-index writes, then 256 groups of a write index and three data writes, in index order.
  ASSERT_EQ(writes.size(), 256u + 256u * 4);
  for (int entry = 0; entry < 256; ++entry) {
    EXPECT_EQ(writes[entry], std::make_pair(uint16_t{0x3C7}, static_cast<uint8_t>(entry)));
    const size_t group = 256 + 4 * entry;
    EXPECT_EQ(writes[group], std::make_pair(uint16_t{0x3C8}, static_cast<uint8_t>(entry)));
    for (int component = 1; component <= 3; ++component) {
      EXPECT_EQ(writes[group + component].first, 0x3C9);
    }
  }
}

TEST(WaitRetraceTest, ReturnsAtTheStartOfARetraceAndNeverInsideTheSameOne) {
  platform::Machine machine;
  uint64_t retraces = 0;
  platform::EmuTime retrace_start = 0;
  machine.OnRetraceStart([&](uint64_t) {
    ++retraces;
    retrace_start = machine.Now();
  });
  std::vector<uint64_t> seen;
  std::vector<platform::EmuTime> late_by;
  machine.Run([&] {
    intro::Intro program(machine);
    for (int wait = 0; wait < 3; ++wait) {
      program.WaitRetrace();
      seen.push_back(retraces);
      late_by.push_back(machine.Now() - retrace_start);
    }
  });
  ASSERT_EQ(seen.size(), 3u);
  // Called again at once, inside the retrace that just began: it waits for the next one.
  EXPECT_EQ(seen[1], seen[0] + 1);
  EXPECT_EQ(seen[2], seen[1] + 1);
  // Each return comes within the first microseconds of its retrace (it lasts 63.6 us).
  for (const platform::EmuTime late : late_by) EXPECT_LT(late, 10'000u);
}

TEST(ScreenServicesTest, GraphicsModeAndTheBuiltInPalette) {
  platform::Machine machine;
  machine.Run([&] {
    intro::Intro program(machine);
    program.SetVideoMode(intro::kGraphicsMode);
    program.UploadPalette();
  });
  EXPECT_EQ(machine.VideoMode(), 0x13);
  EXPECT_EQ(machine.DacSnapshot(), assets::IntroPalette);
}

TEST(KeyboardTest, KeyWaitingLeavesTheKeyAndReadKeyCodeKeepsTheCharacterHalf) {
  struct Case {
    uint16_t key_word;
    uint8_t code;
  };
  const Case cases[] = {
      {0x3920, 0x20},  // Space
      {0x1E61, 0x61},  // 'a'
      {0x4800, 0x00},  // cursor up: no character, the scan code is lost
      {0x3B00, 0x00},  // F1
      {0x0000, 0x00},  // what Ctrl-Break leaves
  };
  for (const Case& c : cases) {
    platform::Machine machine;
    ASSERT_TRUE(machine.PressKey(c.key_word));
    std::vector<bool> waiting;
    uint8_t code = 0xFF;
    machine.Run([&] {
      intro::Intro program(machine);
      waiting.push_back(program.KeyWaiting());
      waiting.push_back(program.KeyWaiting());
      code = program.ReadKeyCode();
      waiting.push_back(program.KeyWaiting());
    });
    EXPECT_EQ(waiting, (std::vector<bool>{true, true, false})) << std::hex << c.key_word;
    EXPECT_EQ(code, c.code) << std::hex << c.key_word;
  }
}

}  // namespace
}  // namespace intro_test
