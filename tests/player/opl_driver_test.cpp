// The OPL2 chip driver: port sequences, detection, reset, instruments, pitch and volume.
#include <gtest/gtest.h>

#include "player/opl_driver.h"
#include "tests/player/player_rig.h"
#include "tests/player/stub_pc.h"

namespace player_test {
namespace {

// A chip driver of its own, with the two player settings that it reads.
struct Driver {
  explicit Driver(platform::Pc& pc) : opl(pc, port, master_volume) {}
  uint16_t port = 0x388;
  uint8_t master_volume = 64;
  player::OplDriver opl;
};

// The writes of instrument 1 of `tune` loaded on `channel`; 2 is not defined.
std::vector<RegWrite> LoadInstrumentWrites(PlayerRig& rig, Driver& d, int channel,
                                           const Bytes& tune, int instrument) {
  const player::TuneLayout layout = player::WalkTune(tune);
  return rig.WritesOf(
      [&] { d.opl.LoadInstrument(channel, tune, layout.instrument_table[instrument - 1]); });
}

// The ports of one register write: index, `index_reads` status reads, value, `value_reads`.
std::vector<PortAccess> WriteAccesses(uint16_t port, uint8_t reg, uint8_t value, int value_reads) {
  std::vector<PortAccess> out = {{true, port, reg}};
  for (int i = 0; i < 6; ++i) out.push_back({false, port, 0});
  out.push_back({true, static_cast<uint16_t>(port + 1), value});
  for (int i = 0; i < value_reads; ++i) out.push_back({false, port, 0});
  return out;
}

TEST(OplDriver, WriteIsIndexSixReadsValueTwentyTwoReadsAtTheCurrentPort) {
  StubPc pc;
  Driver d(pc);
  d.opl.OplWrite(0xB3, 0x2E);
  EXPECT_EQ(pc.accesses, WriteAccesses(0x388, 0xB3, 0x2E, 22));
  pc.accesses.clear();
  d.port = 0x220;  // takes effect with the next write
  d.opl.OplWrite(0x01, 0x20);
  EXPECT_EQ(pc.accesses, WriteAccesses(0x220, 0x01, 0x20, 22));
}

struct DetectCase {
  uint8_t first;
  uint8_t second;
  bool present;
};

TEST(OplDriver, DetectionAnswers) {
  const DetectCase cases[] = {
      {0x00, 0xC0, true},  {0x1F, 0xDF, true},  // only bits 5..7 count
      {0x00, 0xE0, false},                      // timer 2's flag too
      {0x80, 0xC0, false},                      // IRQ already up before the start
      {0x00, 0x40, false},                      // timer 1 without the IRQ bit
      {0xFF, 0xFF, false},                      // floating bus: no card
  };
  for (const DetectCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.first) << " " << int(c.second));
    StubPc pc;
    // Each detection write waits 6 + 35 reads; two writes come before each status read.
    for (int i = 0; i < 82; ++i) pc.status_script.push_back(0);
    pc.status_script.push_back(c.first);
    for (int i = 0; i < 82; ++i) pc.status_script.push_back(0);
    pc.status_script.push_back(c.second);
    Driver d(pc);
    d.opl.OplDetect();
    EXPECT_EQ(d.opl.State().OplPresent, c.present);
    EXPECT_EQ(pc.delayed_ms, 80u);

    std::vector<PortAccess> expected;
    auto add = [&](std::vector<PortAccess> more) {
      expected.insert(expected.end(), more.begin(), more.end());
    };
    add(WriteAccesses(0x388, 0x04, 0x60, 35));
    add(WriteAccesses(0x388, 0x04, 0x80, 35));
    add({{false, 0x388, c.first}});
    add(WriteAccesses(0x388, 0x02, 0xFF, 35));
    add(WriteAccesses(0x388, 0x04, 0x21, 35));
    add({{false, 0x388, c.second}});
    add(WriteAccesses(0x388, 0x04, 0x60, 35));
    add(WriteAccesses(0x388, 0x04, 0x80, 35));
    ASSERT_GE(pc.accesses.size(), expected.size());
    EXPECT_EQ(std::vector(pc.accesses.begin(), pc.accesses.begin() + expected.size()), expected);
    // With a chip the reset follows: 214 more writes of 30 accesses each.
    EXPECT_EQ(pc.accesses.size() - expected.size(), c.present ? 214u * 30 : 0u);
  }
}

TEST(OplDriver, InstallDetectsTheMachinesChipAndResetsIt) {
  PlayerRig rig;
  // Detection and its reset come before vector 8 is hooked: no tick can fall among them.
  int writes_while_hooked = 0;
  rig.machine.OnOplWrite([&](uint8_t, uint8_t, platform::EmuTime) {
    const auto v = rig.machine.Memory(0, 0x20, 4);
    const platform::CodeAddress handler = rig.player.TimerHandlerAddress();
    writes_while_hooked += v[0] == (handler.offset & 0xFF) && v[1] == (handler.offset >> 8) &&
                           v[2] == (handler.segment & 0xFF) && v[3] == (handler.segment >> 8);
  });
  platform::EmuTime install_time = 0;
  rig.Run([&] {
    const platform::EmuTime start = rig.machine.Now();
    rig.player.InstallPlayer();
    install_time = rig.machine.Now() - start;
    EXPECT_EQ(writes_while_hooked, 0);
  });
  EXPECT_GE(install_time, 80'000'000u);  // the 80 ms wait for timer 1
  EXPECT_LT(install_time, 100'000'000u);
  EXPECT_TRUE(rig.player.Opl().OplPresent);
  // 6 detection writes, then the 214-write reset; then the exit hook's reset.
  ASSERT_EQ(rig.writes.size(), 6u + 214 + 214);
  const std::vector<RegWrite> detection = {{0x04, 0x60}, {0x04, 0x80}, {0x02, 0xFF},
                                           {0x04, 0x21}, {0x04, 0x60}, {0x04, 0x80}};
  for (size_t i = 0; i < detection.size(); ++i) EXPECT_EQ(rig.writes[i].write, detection[i]);

  platform::MachineConfig no_chip;
  no_chip.has_opl2 = false;
  PlayerRig silent(no_chip);
  int value_writes = 0;
  silent.machine.OnPortWrite(
      [&](uint16_t port, uint8_t, platform::EmuTime) { value_writes += port == 0x389; });
  silent.Run([&] {
    silent.player.InstallPlayer();
    EXPECT_EQ(value_writes, 6);  // no reset without a chip
  });
  EXPECT_FALSE(silent.player.Opl().OplPresent);
  EXPECT_EQ(value_writes, 6 + 214);  // the exit hook resets all the same
}

TEST(OplDriver, ResetWritesTheSilentPatternInAscendingOrder) {
  PlayerRig rig;
  Driver d(rig.machine);
  rig.Run([&] {
    // Fill the registers with something else first, so that the reset shows.
    for (int reg = 0; reg <= 0xF5; ++reg) d.opl.OplWrite(reg, 0x15);
    const auto writes = rig.WritesOf([&] { d.opl.OplReset(); });
    ASSERT_EQ(writes.size(), 214u);
    for (size_t i = 0; i < writes.size(); ++i) {
      const int reg = 0x20 + static_cast<int>(i);
      EXPECT_EQ(writes[i].reg, reg);
      EXPECT_EQ(writes[i].value, (reg >= 0x43 && reg <= 0x54) ? 0x3F : 0x00) << reg;
    }
    EXPECT_EQ(rig.machine.OplRegister(0x42), 0x00);  // channel 2's modulator level
    EXPECT_EQ(rig.machine.OplRegister(0x48), 0x3F);  // channel 3's modulator level
    EXPECT_EQ(rig.machine.OplRegister(0x55), 0x00);  // channel 8's carrier level
    EXPECT_EQ(rig.machine.OplRegister(0x1F), 0x15);  // 0x00..0x1F are not written
  });
}

TEST(OplDriver, LoadInstrumentOnChannel4) {
  PlayerRig rig;
  Driver d(rig.machine);
  rig.Run([&] {
    const Bytes tune = TuneBuilder().Instrument(1, CountingRecord(0x40)).Build();
    const std::vector<RegWrite> expected = {{0x29, 0x41}, {0x2C, 0x40}, {0x49, 0x43}, {0x4C, 0x42},
                                            {0x69, 0x45}, {0x6C, 0x44}, {0x89, 0x47}, {0x8C, 0x46},
                                            {0xE9, 0x4A}, {0xEC, 0x49}, {0xC4, 0x48}};
    EXPECT_EQ(LoadInstrumentWrites(rig, d, 4, tune, 1), expected);
    EXPECT_EQ(d.opl.State().CarrierLevelShadow[4], 0x42);

    // An instrument that the tune does not define: nothing written, no shadow changed.
    const auto before = d.opl.State();
    EXPECT_TRUE(LoadInstrumentWrites(rig, d, 4, tune, 2).empty());
    EXPECT_EQ(d.opl.State().CarrierLevelShadow, before.CarrierLevelShadow);
  });
}

TEST(OplDriver, SetChannelPitch) {
  struct Case {
    uint16_t pitch;
    uint8_t key_block;  // with the key off
    uint8_t freq_low;
  } cases[] = {
      {1397, 0x11, 0x6B},  // block 4, F-number 363 (note 1)
      {344, 0x05, 0x56},   // block 1, F-number 342
      {343, 0x02, 0xAD},   // block 0, F-number 685
      {0, 0x01, 0x56},     // block 0, F-number 342
      {2751, 0x1E, 0xAD},  // block 7, F-number 685: the top of the scale
      {2752, 0x21, 0x56},  // block 8: unlimited, it reaches the key-on bit
      // 65,194 (a channel never played): block 189, F-number 520; 189 x 4 = 756 = 0xF4 mod 256.
      {65194, 0xF6, 0x08},
  };
  PlayerRig rig;
  Driver d(rig.machine);
  rig.Run([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.pitch);
      const auto writes = rig.WritesOf([&] { d.opl.SetChannelPitch(0, c.pitch); });
      EXPECT_EQ(writes, (std::vector<RegWrite>{{0xB0, c.key_block}, {0xA0, c.freq_low}}));
    }
  });
}

TEST(OplDriver, PitchScaleRoundTripAndKeyOnKept) {
  PlayerRig rig;
  Driver d(rig.machine);
  rig.Run([&] {
    EXPECT_EQ(d.opl.GetChannelPitch(5), 65194);  // never played: F-number 0, block 0
    for (uint16_t p = 0; p <= 2751; ++p) {
      d.opl.SetChannelPitch(3, p);
      ASSERT_EQ(d.opl.GetChannelPitch(3), p);
    }
    // A keyed-on channel stays keyed on: note 1 in block 4, as a played C#4 keys it on.
    d.opl.KeyOn(2, 4, 0x16B);
    EXPECT_EQ(d.opl.GetChannelPitch(2), 1397);
    const auto writes = rig.WritesOf([&] { d.opl.SetChannelPitch(2, 1397); });
    EXPECT_EQ(writes, (std::vector<RegWrite>{{0xB2, 0x31}, {0xA2, 0x6B}}));

    // The player reads the same pitch of the note that a tick plays.
    const Bytes tune =
        TuneBuilder().Pattern(0, PatternBuilder().Line(0, {NoteOn(2, 4, 1)})).Build();
    ASSERT_EQ(rig.StartPaused(tune), player::kTunePlays);
    rig.Tick();
    ASSERT_TRUE(rig.player.KeyOn(2));
    EXPECT_EQ(rig.player.GetChannelPitch(2), 1397);
  });
}

TEST(OplDriver, SetCarrierVolume) {
  struct Case {
    uint8_t master;
    uint8_t ksl_level;  // carrier level record byte (key-scale level bits count)
    int channel;
    uint8_t volume;
    RegWrite expected;
  } cases[] = {
      {64, 0x00, 0, 63, {0x43, 0x00}},   {64, 0x00, 0, 0, {0x43, 0x3F}},
      {0, 0x00, 0, 63, {0x43, 0x3F}},    {0, 0x00, 0, 0, {0x43, 0x3F}},
      {64, 0x00, 0, 100, {0x43, 0x00}},                                    // limited to 63
      {64, 0x80, 0, 63, {0x43, 0x80}},                                     // key-scale level kept
      {64, 0xFF, 0, 10, {0x43, 0xF5}},   {32, 0x00, 0, 63, {0x43, 0x20}},  // 32 x 63 / 64 = 31
      {255, 0x00, 0, 255, {0x43, 0x00}},  // 16-bit product 65,025 / 64, limited
      {64, 0x00, 4, 63, {0x4C, 0x00}},   {64, 0x00, 8, 63, {0x55, 0x00}},
  };
  PlayerRig rig;
  Driver d(rig.machine);
  rig.Run([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << int(c.master) << " " << int(c.volume));
      Record record{};
      record[2] = c.ksl_level;
      LoadInstrumentWrites(rig, d, c.channel, TuneBuilder().Instrument(1, record).Build(), 1);
      d.master_volume = c.master;
      const auto writes = rig.WritesOf([&] { d.opl.SetCarrierVolume(c.channel, c.volume); });
      EXPECT_EQ(writes, std::vector<RegWrite>{c.expected});
      EXPECT_EQ(d.opl.State().CarrierLevelShadow[c.channel], c.expected.value);
      d.master_volume = 64;
    }
  });
}

TEST(OplDriver, RefreshScalesAgainBelow64AndRunsFromChannel8Down) {
  PlayerRig rig;
  Driver d(rig.machine);
  rig.Run([&] {
    d.opl.SetCarrierVolume(0, 63);
    d.master_volume = 32;
    EXPECT_EQ(rig.WritesOf([&] { d.opl.RefreshVolume(0); }),
              std::vector<RegWrite>({{0x43, 0x20}}));  // volume 31
    EXPECT_EQ(rig.WritesOf([&] { d.opl.RefreshVolume(0); }),
              std::vector<RegWrite>({{0x43, 0x30}}));  // volume 15

    d.master_volume = 64;
    for (int c = 0; c < 9; ++c) d.opl.SetCarrierVolume(c, static_cast<uint8_t>(10 + c));
    const std::vector<RegWrite> expected = {
        {0x55, 0x3F - 18}, {0x54, 0x3F - 17}, {0x53, 0x3F - 16},
        {0x4D, 0x3F - 15}, {0x4C, 0x3F - 14}, {0x4B, 0x3F - 13},
        {0x45, 0x3F - 12}, {0x44, 0x3F - 11}, {0x43, 0x3F - 10}};
    EXPECT_EQ(rig.WritesOf([&] { d.opl.RefreshAllVolumes(); }), expected);
  });
}

}  // namespace
}  // namespace player_test
