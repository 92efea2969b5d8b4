// The one timing rule (a write made at an emulated time lands on the native sample that time
// falls in), and writes placed on samples landing there whatever the block sizes.
#include <gtest/gtest.h>

#include <vector>

#include "formats/opl_render.h"
#include "platform/opl2/opl2_timing.h"
#include "platform/opl2/timed_chip.h"

namespace platform {
namespace {

using opl2::SampleAt;
using opl2::TimeOfSample;

TEST(Opl2Timing, AWriteLandsOnTheSampleItsTimeFallsIn) {
  struct Case {
    EmuTime ns;
    uint64_t sample;
  };
  // One native sample is 20,114.1 ns: floor, not the nearest or the next sample.
  for (const Case& c :
       {Case{0, 0}, Case{20'114, 0}, Case{20'115, 1}, Case{1'000'000'000, 49'715},
        Case{3'600'000'000'000, 178'977'250}, Case{UINT64_MAX, 917'096'534'935'092}}) {
    EXPECT_EQ(SampleAt(c.ns), c.sample) << c.ns;
  }
}

TEST(Opl2Timing, TimeOfSampleIsTheFirstNanosecondOfIt) {
  for (const uint64_t s : {uint64_t{1}, uint64_t{2}, uint64_t{49'715}, uint64_t{49'716},
                           uint64_t{178'977'250}, SampleAt(UINT64_MAX)}) {
    EXPECT_EQ(SampleAt(TimeOfSample(s)), s) << s;
    EXPECT_EQ(SampleAt(TimeOfSample(s) - 1), s - 1) << s;
  }
  EXPECT_EQ(TimeOfSample(0), 0u);
  EXPECT_EQ(TimeOfSample(1), 20'115u);
}

// Channel 0 as a plain tone: the instrument, then F-number 0x244 in block 4 with key-on.
const std::vector<std::pair<uint8_t, uint8_t>> kInstrument = {
    {0x20, 0x01}, {0x23, 0x01}, {0x40, 0x10}, {0x43, 0x00}, {0x60, 0xF0},
    {0x63, 0xF0}, {0x80, 0x00}, {0x83, 0x00}, {0xA0, 0x44}};
constexpr std::pair<uint8_t, uint8_t> kKeyOn = {0xB0, 0x32};
constexpr std::pair<uint8_t, uint8_t> kKeyOff = {0xB0, 0x12};

constexpr uint64_t kStart = 49'715;  // the render position at the start: 1 s after power-on

// The same writes made directly on a chip, before sample `key_on_at` and `key_off_at`.
std::vector<int16_t> Reference(size_t key_on_at, size_t key_off_at, size_t total) {
  Opl2Chip chip;
  for (auto [reg, value] : kInstrument) chip.WriteRegister(reg, value);
  std::vector<int16_t> out(total);
  std::span<int16_t> all(out);
  chip.Generate(all.subspan(0, key_on_at));
  chip.WriteRegister(kKeyOn.first, kKeyOn.second);
  chip.Generate(all.subspan(key_on_at, key_off_at - key_on_at));
  chip.WriteRegister(kKeyOff.first, kKeyOff.second);
  chip.Generate(all.subspan(key_off_at));
  return out;
}

std::vector<SampleWrite> Placed(const std::vector<std::pair<uint8_t, uint8_t>>& writes,
                                uint64_t sample) {
  std::vector<SampleWrite> placed;
  for (auto [reg, value] : writes) placed.push_back({sample, reg, value});
  return placed;
}

TEST(TimedChip, WritesMadeAtATimeLandOnItsSampleInAnyBlocks) {
  // Key-on made 0.3 sample into sample 100: it lands before sample 100 (the sample its time
  // falls in, not the next). Key-off made on the first nanosecond of sample 700.
  std::vector<SampleWrite> writes = Placed(kInstrument, kStart - 5);
  writes.push_back({SampleAt(TimeOfSample(kStart + 100) + 6'000), kKeyOn.first, kKeyOn.second});
  writes.push_back({SampleAt(TimeOfSample(kStart + 700)), kKeyOff.first, kKeyOff.second});
  const std::vector<int16_t> expected = Reference(100, 700, 1'500);

  for (size_t block : {1'500u, 64u, 37u, 1u}) {
    TimedChip chip;
    chip.JumpTo(kStart);
    chip.Queue(writes);
    std::vector<int16_t> out(1'500);
    for (size_t done = 0; done < out.size(); done += block) {
      chip.Render(std::span<int16_t>(out).subspan(done, std::min(block, out.size() - done)));
    }
    EXPECT_EQ(out, expected) << "blocks of " << block;
    EXPECT_EQ(chip.Position(), kStart + 1'500);
  }
  EXPECT_NE(expected[400], 0) << "the tone sounds";
}

TEST(TimedChip, LateWritesAndJumpsLandBeforeTheNextSample) {
  TimedChip chip;
  chip.JumpTo(kStart);
  chip.Queue(Placed(kInstrument, kStart));
  std::vector<int16_t> out(1'500);
  std::span<int16_t> all(out);
  chip.Render(all.subspan(0, 200));
  // Placed at sample 150, arriving after sample 200 was rendered: lands before sample 200.
  chip.Queue(Placed({kKeyOn}, kStart + 150));
  chip.Render(all.subspan(200, 500));
  // A jump over a key-off: the key-off still lands, before the first sample after the jump.
  chip.Queue(Placed({kKeyOff}, kStart + 750));
  chip.JumpTo(kStart + 800);
  chip.Render(all.subspan(700));
  EXPECT_EQ(out, Reference(200, 700, 1'500));
}

TEST(RenderOplWrites, RendersFromPowerOnWithEachWriteOnItsSample) {
  std::vector<SampleWrite> writes = Placed(kInstrument, 0);
  writes.push_back({100, kKeyOn.first, kKeyOn.second});
  writes.push_back({700, kKeyOff.first, kKeyOff.second});
  EXPECT_EQ(formats::RenderOplWrites(writes, 1'500), Reference(100, 700, 1'500));
  EXPECT_EQ(formats::RenderOplWrites(writes, 700), Reference(100, 700, 700));
}

}  // namespace
}  // namespace platform
