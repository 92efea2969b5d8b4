// The two clocks: the virtual clock repeats a run bit for bit; the real clock follows the
// host's time and sleeps while the program waits.
#include <gtest/gtest.h>

#include <chrono>
#include <tuple>
#include <vector>

#include "platform/machine.h"
#include "tests/platform/pc_helpers.h"

namespace platform {
namespace {

using testing::InstallFiftyHertzTimer;
using testing::WaitRetrace;

struct Recording {
  std::vector<std::tuple<uint16_t, uint8_t, EmuTime>> port_writes;
  std::vector<std::tuple<uint8_t, uint8_t, EmuTime>> opl_writes;
  std::vector<uint64_t> frame_hashes;
  int exit_code = -1;
  bool operator==(const Recording&) const = default;
};

uint64_t Hash(std::span<const uint8_t> bytes) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

// A small program with everything that makes time matter: a 50 Hz timer handler writing the
// OPL2 and handing on to the BIOS, random pixels, DAC fades, a key that ends the loop.
Recording RecordRun(uint32_t time_of_day_ms) {
  MachineConfig config;
  config.start_time_of_day_ms = time_of_day_ms;
  Machine m(config);
  Recording r;
  m.OnPortWrite(
      [&](uint16_t port, uint8_t value, EmuTime t) { r.port_writes.emplace_back(port, value, t); });
  m.OnOplWrite(
      [&](uint8_t reg, uint8_t value, EmuTime t) { r.opl_writes.emplace_back(reg, value, t); });
  m.OnRetraceStart([&](uint64_t) { r.frame_hashes.push_back(Hash(m.FrameBuffer())); });
  m.ScheduleAt(700'000'000, [&] { m.PressKey(0x1C0D); });
  r.exit_code = m.Run([&] {
    m.BiosSetVideoMode(0x13);
    m.Randomize();
    uint8_t note = 0;
    InstallFiftyHertzTimer(m, [&] {
      m.Out(0x388, 0xA0);
      m.Out(0x389, note++);
    });
    auto screen = m.Memory(0xA000, 0, 64'000);
    int fade = 0;
    while (fade < 20) {
      for (int i = 0; i < 50; ++i) screen[m.Random(64'000)] = static_cast<uint8_t>(m.Random(256));
      WaitRetrace(m);
      if (fade > 0 || m.BiosKeyWaiting(nullptr)) {
        ++fade;
        for (int e = 0; e < 256; ++e) {
          m.Out(0x3C7, e);
          uint8_t rgb[3] = {m.In(0x3C9), m.In(0x3C9), m.In(0x3C9)};
          m.Out(0x3C8, e);
          for (uint8_t c : rgb) m.Out(0x3C9, c > 0 ? c - 1 : 0);
        }
      }
    }
    while (m.BiosKeyWaiting(nullptr)) m.BiosReadKey();
    m.BiosSetVideoMode(0x03);
    m.ConsoleWrite("done\r\n");
  });
  return r;
}

TEST(VirtualClock, TwoRunsOfTheSameProgramAreIdentical) {
  const Recording first = RecordRun(12 * 3'600'000);
  const Recording second = RecordRun(12 * 3'600'000);
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_GT(first.opl_writes.size(), 30u);
  EXPECT_GT(first.frame_hashes.size(), 60u);
  EXPECT_TRUE(first == second);
  // Another time of day seeds the generator differently: other frames, same port timing.
  const Recording other = RecordRun(13 * 3'600'000 + 1'234);
  EXPECT_NE(first.frame_hashes, other.frame_hashes);
  EXPECT_EQ(first.opl_writes, other.opl_writes);
}

TEST(VirtualClock, EveryPortAccessCostsOneMicrosecondAndCodeCostsNothing) {
  Machine m;
  EXPECT_EQ(m.Now(), 0u);
  m.Memory(0xA000, 0, 64'000)[0] = 1;
  m.In(0x3C8);
  m.Out(0x3C8, 1);
  EXPECT_EQ(m.Now(), 2'000u);
  m.ScheduleAt(10'000, [&] { EXPECT_EQ(m.Now(), 10'000u); });
  m.Run([&] { m.Delay(1); });
  EXPECT_EQ(m.Now(), 2'000u + 1'000'000u);
}

TEST(RealClock, ARetracePollerFollowsTheHostClockAndSleeps) {
  MachineConfig config;
  config.clock = ClockKind::kReal;
  Machine m(config);
  const auto wall_start = std::chrono::steady_clock::now();
  uint64_t refreshes = 0;
  uint64_t status_reads = 0;
  m.OnRetraceStart([&](uint64_t refresh) { refreshes = refresh; });
  m.Run([&] {
    for (int i = 0; i < 14; ++i) {
      // WaitRetrace, counting its reads.
      do ++status_reads;
      while (m.In(0x3DA) & 0x08);
      do ++status_reads;
      while (!(m.In(0x3DA) & 0x08));
    }
  });
  const double wall_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  EXPECT_GE(wall_s, 13 * 0.014268);
  EXPECT_GE(refreshes, 14u);
  EXPECT_GE(m.Now(), EmuTime{13 * 14'268'000});
  // A repeated read sleeps until the bit can change (or the timer interrupt comes), so a
  // poller makes a handful of reads per refresh; a spinning one would make many thousands.
  EXPECT_LT(status_reads, 14u * 16u) << "the poller should sleep, not spin";
}

TEST(RealClock, DelayWaitsAtLeastItsTimeOnTheHostClock) {
  MachineConfig config;
  config.clock = ClockKind::kReal;
  Machine m(config);
  const auto start = std::chrono::steady_clock::now();
  m.Run([&] { m.Delay(60); });
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
  EXPECT_GE(m.InterruptsDelivered(), 1u);  // the 18.2 Hz tick went on meanwhile
}

}  // namespace
}  // namespace platform
