// The chip's channels one by one: the outputs Generate gives beside the mix sum, through the DAC,
// to the mix exactly; the mix with them is the mix without, bit for bit; a muted channel leaves
// the mix and nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/opl_render.h"
#include "formats/vgm.h"
#include "platform/opl2/opl2_chip.h"
#include "platform/opl2/timed_chip.h"
#include "tests/platform/opl2/test_voice.h"

namespace {

using opl2_test::KeyOn;
using opl2_test::Voice;
using opl2_test::WriteVoice;
using platform::Opl2ChannelSamples;
using platform::Opl2Chip;
using platform::opl2::kChannelCount;

struct Tapped {
  std::vector<int16_t> mix;
  std::vector<Opl2ChannelSamples> channels;
};

Tapped GenerateTapped(Opl2Chip& chip, size_t count) {
  Tapped out{std::vector<int16_t>(count), std::vector<Opl2ChannelSamples>(count)};
  chip.Generate(out.mix, out.channels);
  return out;
}

// What the mix must be: the channels not muted, summed, through the DAC.
int16_t MixOf(const Opl2ChannelSamples& channels, uint16_t muted) {
  int32_t sum = 0;
  for (int ch = 0; ch < kChannelCount; ++ch) {
    if (((muted >> ch) & 1) == 0) sum += channels[ch];
  }
  return Opl2Chip::Dac(sum);
}

// Loud voices on `melodic` channels (each its own pitch; one with feedback, one with both
// operators to the output) and, with `drums`, rhythm mode with all five drums keyed.
void PlayVoices(Opl2Chip& chip, const std::vector<int>& melodic, bool drums) {
  chip.WriteRegister(0x01, 0x20);
  for (const int ch : melodic) {
    const Voice voice{
        .fnum = static_cast<uint16_t>(0x180 + 0x31 * ch), .block = 3 + ch % 3, .waveform = ch % 4};
    WriteVoice(chip, ch, voice);
    if (ch % 3 == 1) chip.WriteRegister(0xC0 + ch, 0x0B);  // feedback 5, connection 1
    if (ch % 3 == 2) {
      const int m = opl2_test::ModulatorOffset(ch);
      chip.WriteRegister(0x40 + m, 0x10);  // the modulator heard through the carrier
      chip.WriteRegister(0x60 + m, 0xF0);
    }
    KeyOn(chip, ch, voice);
  }
  if (drums) {
    for (int ch = 6; ch < 9; ++ch) {
      const int m = opl2_test::ModulatorOffset(ch);
      for (const int op : {m, m + 3}) {
        chip.WriteRegister(0x20 + op, 0x21);
        chip.WriteRegister(0x40 + op, 0x00);
        chip.WriteRegister(0x60 + op, 0xF0);
        chip.WriteRegister(0x80 + op, 0x0F);
      }
      chip.WriteRegister(0xA0 + ch, 0x40 + 0x20 * (ch - 6));
      chip.WriteRegister(0xB0 + ch, 0x09);
    }
    chip.WriteRegister(0xBD, 0x3F);
  }
}

struct Layout {
  const char* name;
  std::vector<int> melodic;
  bool drums;
};

class Opl2ChannelOutputs : public testing::TestWithParam<Layout> {};

// Each channel keyed gives an output of its own and the others stay at 0; the sum of the outputs
// through the DAC is the mix, which is the plain Generate's bit for bit.
TEST_P(Opl2ChannelOutputs, SumThroughTheDacToTheMix) {
  const Layout& layout = GetParam();
  Opl2Chip plain, tapped;
  PlayVoices(plain, layout.melodic, layout.drums);
  PlayVoices(tapped, layout.melodic, layout.drums);
  constexpr size_t kSamples = 20'000;
  std::vector<int16_t> expected(kSamples);
  plain.Generate(expected);
  const Tapped got = GenerateTapped(tapped, kSamples);
  ASSERT_TRUE(got.mix == expected);

  std::vector<bool> sounds(kChannelCount, false);
  for (const int ch : layout.melodic) sounds[ch] = true;
  if (layout.drums) sounds[6] = sounds[7] = sounds[8] = true;
  int32_t loudest_sum = 0;
  size_t rounded = 0;  // samples where the DAC dropped bits of the sum
  for (size_t i = 0; i < kSamples; ++i) {
    int32_t sum = 0;
    for (int ch = 0; ch < kChannelCount; ++ch) sum += got.channels[i][ch];
    loudest_sum = std::max(loudest_sum, std::abs(sum));
    if (sum != got.mix[i]) ++rounded;
    ASSERT_EQ(got.mix[i], MixOf(got.channels[i], 0)) << "sample " << i;
  }
  EXPECT_GT(rounded, 0u) << "the DAC's rounding is not exercised";
  for (int ch = 0; ch < kChannelCount; ++ch) {
    int peak = 0;
    for (const Opl2ChannelSamples& s : got.channels) peak = std::max(peak, std::abs(int{s[ch]}));
    if (sounds[ch]) {
      EXPECT_GT(peak, 1'000) << "channel " << ch;
    } else {
      EXPECT_EQ(peak, 0) << "channel " << ch;
    }
  }
}

// Muting channel k (or several) takes exactly their outputs out of the mix, with or without the
// outputs asked for; the outputs themselves, and the mix once unmuted, are those of the chip
// never muted.
TEST_P(Opl2ChannelOutputs, MutingTakesExactlyThoseChannelsOut) {
  const Layout& layout = GetParam();
  constexpr size_t kSamples = 6'000;
  Opl2Chip never;
  PlayVoices(never, layout.melodic, layout.drums);
  const Tapped whole = GenerateTapped(never, 2 * kSamples);

  std::vector<uint16_t> masks = {0x1FF};
  for (const int ch : layout.melodic) masks.push_back(static_cast<uint16_t>(1 << ch));
  if (layout.drums) masks.push_back(1 << 7);
  masks.push_back(static_cast<uint16_t>(masks.back() | (1 << layout.melodic.front())));
  for (const uint16_t mask : masks) {
    SCOPED_TRACE("muted " + std::to_string(mask));
    Opl2Chip chip, mix_only;
    PlayVoices(chip, layout.melodic, layout.drums);
    PlayVoices(mix_only, layout.melodic, layout.drums);
    chip.SetMutedChannels(mask);
    mix_only.SetMutedChannels(mask);
    EXPECT_EQ(chip.MutedChannels(), mask);
    const Tapped muted = GenerateTapped(chip, kSamples);
    std::vector<int16_t> plain_muted(kSamples);
    mix_only.Generate(plain_muted);
    EXPECT_TRUE(plain_muted == muted.mix);
    for (size_t i = 0; i < kSamples; ++i) {
      ASSERT_EQ(muted.channels[i], whole.channels[i]) << "sample " << i;
      ASSERT_EQ(muted.mix[i], MixOf(whole.channels[i], mask)) << "sample " << i;
    }
    chip.SetMutedChannels(0);
    const Tapped after = GenerateTapped(chip, kSamples);
    EXPECT_TRUE(std::equal(after.mix.begin(), after.mix.end(), whole.mix.begin() + kSamples));
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, Opl2ChannelOutputs,
                         testing::Values(Layout{"melodic", {0, 1, 2, 4, 8}, false},
                                         Layout{"rhythm", {0, 1, 5}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Opl2ChannelMute, BitsAboveTheChannelsAreIgnored) {
  Opl2Chip chip;
  chip.SetMutedChannels(0xFE01);
  EXPECT_EQ(chip.MutedChannels(), 0x0001);
}

// The peer's register streams (every feature, timers and CSM included), rendered with the
// outputs: the mix is the plain render's and the outputs sum to it.
class Opl2ChannelOutputsOnStreams : public testing::TestWithParam<std::string> {};

TEST_P(Opl2ChannelOutputsOnStreams, MixIsThePlainRender) {
  const std::filesystem::path vgm =
      std::filesystem::path(KYRN_OPL2_REFERENCE_DIR) / (GetParam() + ".vgm");
  if (!std::filesystem::exists(vgm)) GTEST_SKIP() << "no " << vgm;
  const formats::VgmStream stream = formats::ReadVgmFile(vgm);
  const std::vector<int16_t> expected = formats::RenderVgm(stream);

  std::vector<platform::SampleWrite> writes;
  for (const formats::VgmWrite& w : stream.writes) {
    writes.push_back({formats::NativeSampleOfTick(w.tick, stream.ym3812_clock), w.reg, w.value});
  }
  platform::TimedChip chip;
  chip.Queue(writes);
  std::vector<int16_t> mix(expected.size());
  std::vector<Opl2ChannelSamples> channels(expected.size());
  chip.Render(mix, channels);
  ASSERT_TRUE(mix == expected);
  for (size_t i = 0; i < mix.size(); ++i) {
    ASSERT_EQ(mix[i], MixOf(channels[i], 0)) << "sample " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, Opl2ChannelOutputsOnStreams,
                         testing::Values("p_a_sine", "p_b_poly", "p_c_stress", "p_d_rhythm",
                                         "p_e_csm"),
                         [](const auto& info) { return info.param; });

}  // namespace
