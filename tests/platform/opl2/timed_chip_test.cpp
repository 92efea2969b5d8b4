// Timestamped register writes land on their exact native sample, whatever the block sizes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/opl2/timed_chip.h"

namespace host {
namespace {

// Channel 0 as a plain tone: the instrument, then F-number 0x244 in block 4 with key-on.
const std::vector<std::pair<uint8_t, uint8_t>> kInstrument = {
    {0x20, 0x01}, {0x23, 0x01}, {0x40, 0x10}, {0x43, 0x00}, {0x60, 0xF0},
    {0x63, 0xF0}, {0x80, 0x00}, {0x83, 0x00}, {0xA0, 0x44}};
constexpr std::pair<uint8_t, uint8_t> kKeyOn = {0xB0, 0x32};
constexpr std::pair<uint8_t, uint8_t> kKeyOff = {0xB0, 0x12};

constexpr double kStart = 1e9;  // the render position at the start: 1 s after power-on

platform::EmuTime AtSample(double sample) {
  return static_cast<platform::EmuTime>(kStart + sample * TimedChip::kSampleNs);
}

// The same writes made directly on a chip, before sample `key_on_at` and `key_off_at`.
std::vector<int16_t> Reference(size_t key_on_at, size_t key_off_at, size_t total) {
  platform::Opl2Chip chip;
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

TEST(TimedChip, WritesLandOnTheFirstSampleAtOrAfterTheirTimeInAnyBlocks) {
  // Key-on 0.3 sample after sample 100 (lands before 101); key-off exactly on sample 700.
  std::vector<TimedWrite> writes;
  for (auto [reg, value] : kInstrument) writes.push_back({reg, value, AtSample(-5)});
  writes.push_back({kKeyOn.first, kKeyOn.second, AtSample(100.3)});
  writes.push_back({kKeyOff.first, kKeyOff.second, AtSample(700)});
  const std::vector<int16_t> expected = Reference(101, 700, 1'500);

  for (size_t block : {1'500u, 64u, 37u, 1u}) {
    TimedChip chip;
    chip.SetRenderTime(kStart);
    chip.Queue(writes);
    std::vector<int16_t> out(1'500);
    for (size_t done = 0; done < out.size(); done += block) {
      chip.Render(std::span<int16_t>(out).subspan(done, std::min(block, out.size() - done)));
    }
    EXPECT_EQ(out, expected) << "blocks of " << block;
  }
  EXPECT_NE(expected[400], 0) << "the tone sounds";
}

TEST(TimedChip, LateWritesAndJumpsLandBeforeTheNextSample) {
  TimedChip chip;
  chip.SetRenderTime(kStart);
  std::vector<TimedWrite> instrument;
  for (auto [reg, value] : kInstrument) instrument.push_back({reg, value, AtSample(0)});
  chip.Queue(instrument);
  std::vector<int16_t> out(1'500);
  std::span<int16_t> all(out);
  chip.Render(all.subspan(0, 200));
  // Made at sample 150, arriving after sample 200 was rendered: lands before sample 200.
  const TimedWrite late[] = {{kKeyOn.first, kKeyOn.second, AtSample(150)}};
  chip.Queue(late);
  chip.Render(all.subspan(200, 500));
  // A jump over a key-off: the key-off still lands, before the first sample after the jump.
  const TimedWrite off[] = {{kKeyOff.first, kKeyOff.second, AtSample(750)}};
  chip.Queue(off);
  chip.SetRenderTime(kStart + 800 * TimedChip::kSampleNs);
  chip.Render(all.subspan(700));
  EXPECT_EQ(out, Reference(200, 700, 1'500));
}

}  // namespace
}  // namespace host
