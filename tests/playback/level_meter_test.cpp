// The level meter: a louder peak shows at once, a quieter one only as fast as the fall allows, a
// silence sinks to the floor and no further; peaks of 16-bit samples and their dB; a channel's
// peak against one carrier at full level, as the chip makes it.
#include "playback/level_meter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace playback {
namespace {

TEST(LevelMeterTest, PeaksAndTheirDecibels) {
  EXPECT_EQ(PeakOf(std::vector<int16_t>{}), 0.0);
  EXPECT_EQ(PeakOf(std::vector<int16_t>{3, -32768, 100}), 1.0);
  EXPECT_EQ(PeakOf(std::vector<int16_t>{-16384, 8192}), 0.5);
  EXPECT_NEAR(PeakDb(0.5, -48), -6.02, 0.01);
  EXPECT_EQ(PeakDb(1.0, -48), 0.0);
  EXPECT_EQ(PeakDb(0.0, -48), -48.0);
  EXPECT_EQ(PeakDb(1e-6, -48), -48.0);  // -120 dB
}

TEST(LevelMeterTest, EachChannelsPeakAgainstACarrierAtFullLevel) {
  std::vector<platform::Opl2ChannelSamples> samples(3);
  samples[0][0] = 2042;
  samples[2][0] = -4084;  // the larger, either sign
  samples[1][3] = 1021;
  samples[1][8] = -8168;  // beyond one carrier: at most full scale
  const std::array<float, 9> peaks = ChannelPeaksOf(samples);
  const std::array<float, 9> expected = {1.0f, 0, 0, 0.25f, 0, 0, 0, 0, 1.0f};
  EXPECT_EQ(peaks, expected);
  EXPECT_EQ(ChannelPeaksOf({}), (std::array<float, 9>{}));
}

// The meter's full scale is a carrier at full level, as the chip makes one: a sine at total level
// 0 reaches it and no more; with connection 1 both operators go past it and read full scale.
TEST(LevelMeterTest, ACarrierAtFullLevelReadsFullScale) {
  for (const bool additive : {false, true}) {
    SCOPED_TRACE(additive);
    platform::Opl2Chip chip;
    const std::pair<uint8_t, uint8_t> writes[] = {
        {0x20, 0x01}, {0x23, 0x01}, {0x40, additive ? 0x00 : 0x3F},
        {0x43, 0x00}, {0x60, 0xF0}, {0x63, 0xF0},
        {0x80, 0x00}, {0x83, 0x00}, {0xC0, additive ? 0x01 : 0x00},
        {0xA0, 0x44}, {0xB0, 0x32}};  // key on, block 4
    for (const auto& [reg, value] : writes) chip.WriteRegister(reg, value);
    std::vector<int16_t> mix(4'000);
    std::vector<platform::Opl2ChannelSamples> channels(mix.size());
    chip.Generate(mix, channels);
    int largest = 0;
    for (const platform::Opl2ChannelSamples& sample : channels) {
      largest = std::max(largest, std::abs(int{sample[0]}));
    }
    EXPECT_EQ(largest,
              additive ? 2 * platform::opl2::kCarrierFullScale : platform::opl2::kCarrierFullScale);
    EXPECT_EQ(ChannelPeaksOf(channels)[0], 1.0f);
  }
}

TEST(LevelMeterTest, RisesAtOnceAndFallsAtItsRate) {
  LevelMeter meter;
  EXPECT_EQ(meter.Db(), LevelMeter::kFloorDb);
  EXPECT_EQ(meter.Fraction(), 0.0);
  meter.Take(1.0, 1 / 30.0);
  EXPECT_EQ(meter.Db(), 0.0);
  EXPECT_EQ(meter.Fraction(), 1.0);
  meter.Take(0.0, 0.25);  // silence: down by a quarter second's fall
  EXPECT_NEAR(meter.Db(), -LevelMeter::kFallDbPerSecond / 4, 1e-9);
  meter.Take(0.5, 0.25);  // -6 dB is above where the fall got to: shown at once
  EXPECT_NEAR(meter.Db(), -6.02, 0.01);
  meter.Take(0.25, 0.1);  // -12 dB, below the fall of 2.4 dB: falls only that far
  EXPECT_NEAR(meter.Db(), -6.02 - LevelMeter::kFallDbPerSecond * 0.1, 0.01);
  meter.Take(0.0, 60);
  EXPECT_EQ(meter.Db(), LevelMeter::kFloorDb);
  EXPECT_EQ(meter.Fraction(), 0.0);
}

}  // namespace
}  // namespace playback
