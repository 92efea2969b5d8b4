// The OPL2 on the port bus: the detection answer with and without a chip, the timers' mask,
// start and reset bits and preset reloads, the register file and the write observers.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "platform/machine.h"

namespace platform {
namespace {

void OplWrite(Machine& m, uint8_t reg, uint8_t value) {
  m.Out(0x388, reg);
  for (int i = 0; i < 6; ++i) m.In(0x388);
  m.Out(0x389, value);
  for (int i = 0; i < 35; ++i) m.In(0x388);
}

// The detection sequence a player runs: both status bytes.
std::pair<uint8_t, uint8_t> Detect(Machine& m) {
  std::pair<uint8_t, uint8_t> status;
  m.Run([&] {
    OplWrite(m, 0x04, 0x60);
    OplWrite(m, 0x04, 0x80);
    status.first = m.In(0x388);
    OplWrite(m, 0x02, 0xFF);
    OplWrite(m, 0x04, 0x21);
    m.Delay(80);
    status.second = m.In(0x388);
    OplWrite(m, 0x04, 0x60);
    OplWrite(m, 0x04, 0x80);
  });
  return status;
}

TEST(Opl2Ports, DetectionAnswersAsAChipDoes) {
  Machine with_chip;
  EXPECT_EQ(Detect(with_chip), std::make_pair(uint8_t{0x06}, uint8_t{0xC6}));
  EXPECT_EQ(with_chip.In(0x388), 0x06);  // flags reset at the end

  MachineConfig config;
  config.has_opl2 = false;
  Machine no_chip(config);
  std::vector<uint16_t> ports;
  no_chip.OnPortWrite([&](uint16_t port, uint8_t, EmuTime) {
    if (port == 0x388 || port == 0x389) ports.push_back(port);
  });
  int opl_writes = 0;
  no_chip.OnOplWrite([&](uint8_t, uint8_t, EmuTime) { ++opl_writes; });
  EXPECT_EQ(Detect(no_chip), std::make_pair(uint8_t{0xFF}, uint8_t{0xFF}));
  EXPECT_EQ(ports.size(), 12u);  // the bus still sees every write
  EXPECT_EQ(opl_writes, 0);
  EXPECT_EQ(no_chip.OplRegister(0x02), 0);
}

TEST(Opl2Ports, TimerFlags) {
  struct Case {
    const char* name;
    uint8_t preset1, preset2, control;
    EmuTime wait_ns;
    uint8_t status;
  };
  const Case cases[] = {
      {"timer 1 preset FF overflows after 80 us", 0xFF, 0, 0x01, 81'000, 0xC6},
      {"... not before", 0xFF, 0, 0x01, 70'000, 0x06},
      {"timer 1 preset 0 takes 256 x 80 us", 0x00, 0, 0x01, 20'400'000, 0x06},
      {"timer 1 preset 0 after 256 x 80 us", 0x00, 0, 0x01, 20'490'000, 0xC6},
      {"timer 2 counts 320 us steps", 0, 0xFE, 0x02, 641'000, 0xA6},
      {"timer 2 not before", 0, 0xFE, 0x02, 630'000, 0x06},
      {"a masked timer raises no flag", 0xFF, 0, 0x41, 1'000'000, 0x06},
      {"both timers", 0xFF, 0xFF, 0x03, 400'000, 0xE6},
      {"timer 2 masked, timer 1 running", 0xFF, 0xFF, 0x23, 400'000, 0xC6},
      {"not started", 0xFF, 0xFF, 0x00, 1'000'000, 0x06},
  };
  for (const Case& c : cases) {
    Machine m;
    uint8_t status = 0;
    m.Run([&] {
      m.Out(0x388, 0x02);
      m.Out(0x389, c.preset1);
      m.Out(0x388, 0x03);
      m.Out(0x389, c.preset2);
      m.Out(0x388, 0x04);
      m.Out(0x389, c.control);
      // Repeated key checks are waits: virtual time runs on to the scheduled moment.
      const EmuTime target = m.Now() + c.wait_ns;
      m.ScheduleAt(target, [] {});
      while (m.Now() < target) m.BiosKeyWaiting(nullptr);
      status = m.In(0x388);
    });
    EXPECT_EQ(int{status}, int{c.status}) << c.name;
  }
}

TEST(Opl2Ports, ResetBitClearsTheFlagsAndIgnoresTheRestOfTheWrite) {
  Machine m;
  m.Run([&] {
    OplWrite(m, 0x02, 0xFF);
    OplWrite(m, 0x04, 0x01);
    m.Delay(1);
    EXPECT_EQ(m.In(0x388), 0xC6);
    OplWrite(m, 0x04, 0x80 | 0x01);
    EXPECT_EQ(m.In(0x388), 0x06);
    m.Delay(1);  // still running: it overflows again
    EXPECT_EQ(m.In(0x388), 0xC6);
  });
}

TEST(Opl2Ports, AMaskWriteClearsThatTimersRaisedFlag) {
  struct Case {
    const char* name;
    uint8_t control;  // written once both timers have overflowed
    uint8_t status;   // just after, and 2 ms later
  };
  const Case cases[] = {
      {"mask timer 1, both running", 0x43, 0xA6},
      {"mask timer 2, both running", 0x23, 0xC6},
      {"mask both, both stopped", 0x60, 0x06},
  };
  for (const Case& c : cases) {
    Machine m;
    m.Run([&] {
      OplWrite(m, 0x02, 0xFF);
      OplWrite(m, 0x03, 0xFF);
      OplWrite(m, 0x04, 0x03);
      m.Delay(1);
      EXPECT_EQ(m.In(0x388), 0xE6) << c.name;
      OplWrite(m, 0x04, c.control);
      EXPECT_EQ(m.In(0x388), c.status) << c.name;
      m.Delay(2);
      EXPECT_EQ(m.In(0x388), c.status) << c.name;
    });
  }
}

TEST(Opl2Ports, APresetWrittenWhileATimerRunsTakesEffectAtItsNextOverflow) {
  Machine m;
  m.Run([&] {
    OplWrite(m, 0x02, 0xFF);  // 80 us
    OplWrite(m, 0x04, 0x01);
    OplWrite(m, 0x02, 0x00);  // 20.48 ms, from the next reload on
    m.Delay(1);
    EXPECT_EQ(m.In(0x388), 0xC6) << "the period under way kept its preset";
    OplWrite(m, 0x04, 0x80);
    m.Delay(10);
    EXPECT_EQ(m.In(0x388), 0x06) << "the reload took the new preset";
    m.Delay(11);
    EXPECT_EQ(m.In(0x388), 0xC6);
  });
}

TEST(Opl2Ports, EveryDataWriteReachesTheRegisterFileAndTheObservers) {
  Machine m;
  std::vector<std::tuple<uint8_t, uint8_t, EmuTime>> log;
  m.OnOplWrite(
      [&](uint8_t reg, uint8_t value, EmuTime time) { log.emplace_back(reg, value, time); });
  m.Out(0x388, 0xB3);
  m.Out(0x389, 0x31);
  m.Out(0x389, 0x32);  // the index stays: the same register again
  m.Out(0x388, 0x20);
  EXPECT_EQ(m.OplRegister(0xB3), 0x32);
  EXPECT_EQ(m.In(0x389), 0xFF);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], std::make_tuple(uint8_t{0xB3}, uint8_t{0x31}, EmuTime{2'000}));
  EXPECT_EQ(log[1], std::make_tuple(uint8_t{0xB3}, uint8_t{0x32}, EmuTime{3'000}));
}

}  // namespace
}  // namespace platform
