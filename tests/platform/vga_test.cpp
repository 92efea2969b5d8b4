// VGA: the DAC's index and auto-increment, the retrace signal and its timing, the mode sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/machine.h"
#include "platform/vga_dac.h"
#include "platform/vga_timing.h"
#include "tests/platform/pc_helpers.h"

namespace platform {
namespace {

using testing::WaitRetrace;

TEST(VgaDac, WriteThenReadBackThroughThePortsWithAutoIncrement) {
  Machine m;
  m.Out(0x3C8, 10);
  for (uint8_t v : {1, 2, 3, 4, 5, 6}) m.Out(0x3C9, v);  // entries 10 and 11
  m.Out(0x3C7, 10);
  std::vector<uint8_t> read;
  for (int i = 0; i < 6; ++i) read.push_back(m.In(0x3C9));
  EXPECT_EQ(read, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(m.In(0x3C8), 12);  // the write index moved past both entries
}

TEST(VgaDac, EdgeCases) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    uint8_t entry;
    std::array<uint8_t, 3> expected;
  };
  const Case cases[] = {
      {"values keep 6 bits",
       {{0x3C8, 1}, {0x3C9, 0xFF}, {0x3C9, 0x40}, {0x3C9, 0x7F}},
       1,
       {63, 0, 63}},
      {"index 255 wraps to 0",
       {{0x3C8, 255}, {0x3C9, 1}, {0x3C9, 2}, {0x3C9, 3}, {0x3C9, 4}, {0x3C9, 5}, {0x3C9, 6}},
       0,
       {4, 5, 6}},
      {"an entry changes only when blue arrives",
       {{0x3C8, 2}, {0x3C9, 9}, {0x3C9, 9}},
       2,
       {0, 0, 0}},
      {"a new index restarts at red",
       {{0x3C8, 3}, {0x3C9, 7}, {0x3C8, 3}, {0x3C9, 1}, {0x3C9, 2}, {0x3C9, 3}},
       3,
       {1, 2, 3}},
  };
  for (const Case& c : cases) {
    Machine m;
    m.BiosSetDacBlock(0, 256, std::vector<uint8_t>(768, 0));
    for (const auto& [port, value] : c.writes) m.Out(port, value);
    const auto dac = m.DacSnapshot();
    EXPECT_EQ(
        (std::array<uint8_t, 3>{dac[3 * c.entry], dac[3 * c.entry + 1], dac[3 * c.entry + 2]}),
        c.expected)
        << c.name;
  }
}

// What every edge shows for a 6-bit component: the whole 8-bit range, 63 as full white, each step
// brighter than the last, and the two bits the DAC drops ignored.
TEST(VgaDac, WideningSpansTheByteAndIgnoresTheDroppedBits) {
  for (const auto& [six_bit, eight_bit] : {std::pair<uint8_t, uint8_t>{0, 0},
                                           {1, 4},
                                           {31, 125},
                                           {32, 130},
                                           {63, 255},
                                           {0x7F, 255},
                                           {0xC0, 0}}) {
    EXPECT_EQ(platform::WidenDac(six_bit), eight_bit) << int{six_bit};
  }
  for (uint8_t v = 1; v < 64; ++v) EXPECT_GT(platform::WidenDac(v), platform::WidenDac(v - 1));
}

TEST(VgaDac, ReadIndexWrapsAndEachReadIndexWriteRestartsAtRed) {
  Machine m;
  std::vector<uint8_t> rgb(768);
  for (int i = 0; i < 768; ++i) rgb[i] = i % 64;
  m.BiosSetDacBlock(0, 256, rgb);
  m.Out(0x3C7, 255);
  std::vector<uint8_t> read;
  for (int i = 0; i < 4; ++i) read.push_back(m.In(0x3C9));
  EXPECT_EQ(read, (std::vector<uint8_t>{765 % 64, 766 % 64, 767 % 64, 0}));
  m.Out(0x3C7, 1);
  EXPECT_EQ(m.In(0x3C9), 3);
}

TEST(VgaBios, DacBlockAndModeSets) {
  Machine m;
  const std::vector<uint8_t> rgb = {1, 2, 3, 0x41, 0x42, 0x43};
  m.BiosSetDacBlock(255, 2, rgb);  // 255 and then 0
  auto dac = m.DacSnapshot();
  EXPECT_EQ((std::array<uint8_t, 6>{dac[765], dac[766], dac[767], dac[0], dac[1], dac[2]}),
            (std::array<uint8_t, 6>{1, 2, 3, 1, 2, 3}));

  m.Memory(0xA000, 0, 64'000)[123] = 7;
  m.BiosSetVideoMode(0x13);
  EXPECT_EQ(m.VideoMode(), 0x13);
  EXPECT_TRUE(std::all_of(m.FrameBuffer().begin(), m.FrameBuffer().end(),
                          [](uint8_t b) { return b == 0; }));
  dac = m.DacSnapshot();
  // The default table: CGA light blue at 9, white at 15, the grey ramp's end at 31, black 248+.
  EXPECT_EQ((std::array<uint8_t, 3>{dac[27], dac[28], dac[29]}),
            (std::array<uint8_t, 3>{21, 21, 63}));
  EXPECT_EQ(dac[45], 63);
  EXPECT_EQ(dac[3 * 31], 63);
  EXPECT_EQ(dac[3 * 32 + 2], 63);  // the first hue run starts at pure blue
  EXPECT_TRUE(std::all_of(dac.begin() + 3 * 248, dac.end(), [](uint8_t b) { return b == 0; }));

  m.ConsoleWrite("x");
  m.BiosSetVideoMode(0x03);
  EXPECT_EQ(m.VideoMode(), 0x03);
  const auto text = m.TextScreen();
  for (size_t i = 0; i < text.size(); i += 2) {
    ASSERT_EQ(text[i], 0x20);
    ASSERT_EQ(text[i + 1], 0x07);
  }
  EXPECT_EQ(m.Memory(0x40, 0x50, 2)[0], 0);
  EXPECT_EQ(m.Memory(0x40, 0x50, 2)[1], 0);
}

TEST(VgaRetrace, StatusBitsAtTheFrameEdges) {
  // The first retrace of each frame lasts 1,600 dots of 25.175 MHz: 63,555.1 ns.
  struct Case {
    EmuTime time;
    uint8_t status;
  };
  const EmuTime frame2 = VgaTiming::RetraceStart(2);
  const Case cases[] = {
      {0, 0x09},      {63'555, 0x09},          {63'556, 0x00},         {frame2 - 1, 0x00},
      {frame2, 0x09}, {frame2 + 63'554, 0x09}, {frame2 + 63'555, 0x00}};
  for (const Case& c : cases) EXPECT_EQ(int{VgaTiming::Status(c.time)}, c.status) << c.time;
  EXPECT_EQ(frame2, 14'268'124u);
  // 70,000 frames later the start is still on its exact dot: no drift.
  EXPECT_EQ(VgaTiming::RetraceStart(70'001), 998'768'619'663u);
}

TEST(VgaRetrace, APollerSeesEveryRetraceOnceAtItsStart) {
  Machine m;
  std::vector<uint64_t> observed;
  m.OnRetraceStart([&](uint64_t refresh) { observed.push_back(refresh); });
  std::vector<EmuTime> starts;
  m.Run([&] {
    for (int frame = 0; frame < 200; ++frame) {
      WaitRetrace(m);
      starts.push_back(m.Now());
    }
  });
  ASSERT_EQ(starts.size(), 200u);
  // The first wait began inside retrace 1; it returned at the start of retrace 2.
  for (size_t i = 0; i < starts.size(); ++i) {
    const EmuTime start = VgaTiming::RetraceStart(i + 2);
    EXPECT_GE(starts[i], start);
    EXPECT_LT(starts[i], start + 5'000) << "frame " << i;  // a few port accesses later
  }
  EXPECT_NEAR((starts.back() - starts.front()) / 199.0, 14'268'123.1, 1.0);
  ASSERT_GE(observed.size(), 201u);
  for (size_t i = 0; i < observed.size(); ++i) EXPECT_EQ(observed[i], i + 1);
}

TEST(VgaRetrace, APollerThatTouchesOtherPortsStillSeesEveryRetrace) {
  // No poll shortcut here: each loop costs two port accesses (2 us) of the 63.6 us retrace.
  Machine m;
  int seen = 0;
  m.Run([&] {
    bool previous = true;
    while (m.Now() < VgaTiming::RetraceStart(31) - 10'000) {
      const bool retrace = m.In(0x3DA) & 0x08;
      m.In(0x3C8);
      if (retrace && !previous) ++seen;
      previous = retrace;
    }
  });
  EXPECT_EQ(seen, 29);  // retraces 2..30
}

TEST(VgaRetrace, WaitCalledDuringARetraceReturnsAtTheNextStart) {
  Machine m;
  EmuTime returned = 0;
  m.Run([&] {
    while (!(m.In(0x3DA) & 0x08)) {
    }
    m.In(0x3DA);  // well inside the retrace now
    WaitRetrace(m);
    returned = m.Now();
  });
  EXPECT_GE(returned, VgaTiming::RetraceStart(3));
  EXPECT_LT(returned, VgaTiming::RetraceStart(3) + 5'000);
}

}  // namespace
}  // namespace platform
