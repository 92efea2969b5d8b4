// Session's channels one by one: the tap's outputs sum through the DAC to the sound rendered,
// which is the sound without the tap; a muted channel leaves exactly its outputs out of the sound
// and changes nothing the program writes; the mask holds across seeks.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/opl2/opl2_chip.h"
#include "playback/pcm_stream.h"
#include "playback/session.h"
#include "playback/tune_files.h"

namespace playback {
namespace {

using platform::Opl2ChannelSamples;
using platform::opl2::kChannelCount;

SessionTune IntroTune() {
  static const auto bytes = [] {
    std::ifstream in(KYRN_TUNE_FILE, std::ios::binary);
    return std::make_shared<const std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                        std::istreambuf_iterator<char>());
  }();
  return {std::make_shared<MemoryTuneFile>("tune", bytes), {"tune", 0, 0}, true};
}

SessionBounds Seconds(uint64_t seconds) {
  SessionBounds bounds;
  bounds.play_ms = seconds * 1'000;
  return bounds;
}

struct Rendered {
  std::vector<int16_t> mix;
  std::vector<Opl2ChannelSamples> channels;  // with the tap on
};

// Renders up to `most` samples in blocks of `block`; with the tap on, collects each block's
// outputs, which must be as many as the samples the block gave.
Rendered RenderAll(Session& session, size_t block, size_t most) {
  Rendered out;
  std::vector<int16_t> buffer(block);
  while (out.mix.size() < most) {
    const size_t made =
        session.Render(std::span(buffer).first(std::min(block, most - out.mix.size())));
    out.mix.insert(out.mix.end(), buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(made));
    const std::span<const Opl2ChannelSamples> channels = session.ChannelSamples();
    EXPECT_EQ(channels.size(), session.ChannelTap() ? made : 0);
    out.channels.insert(out.channels.end(), channels.begin(), channels.end());
    if (made < block) break;
  }
  return out;
}

int16_t MixOf(const Opl2ChannelSamples& channels, uint16_t muted) {
  int32_t sum = 0;
  for (int ch = 0; ch < kChannelCount; ++ch) {
    if (((muted >> ch) & 1) == 0) sum += channels[ch];
  }
  return platform::Opl2Chip::Dac(sum);
}

using Writes = std::vector<std::tuple<uint8_t, uint8_t, uint64_t>>;

void ListenTo(Session& session, Writes& writes) {
  session.OnChipWrite([&writes](uint8_t reg, uint8_t value, uint64_t sample) {
    writes.emplace_back(reg, value, sample);
  });
}

// The channels of the intro's tune that sound in its first seconds.
std::vector<int> Sounding(const std::vector<Opl2ChannelSamples>& channels) {
  std::vector<int> sounding;
  for (int ch = 0; ch < kChannelCount; ++ch) {
    for (const Opl2ChannelSamples& s : channels) {
      if (s[ch] != 0) {
        sounding.push_back(ch);
        break;
      }
    }
  }
  return sounding;
}

TEST(SessionChannels, TapSumsToTheSoundWhichIsTheSoundWithout) {
  Session plain(IntroTune(), Seconds(4));
  const Rendered expected = RenderAll(plain, 4'096, 1'000'000);
  Session tapped(IntroTune(), Seconds(4));
  tapped.SetChannelTap(true);
  const Rendered got = RenderAll(tapped, 1'001, 1'000'000);
  ASSERT_TRUE(got.mix == expected.mix);
  ASSERT_EQ(got.channels.size(), got.mix.size());
  for (size_t i = 0; i < got.mix.size(); ++i) {
    ASSERT_EQ(got.mix[i], MixOf(got.channels[i], 0)) << "sample " << i;
  }
  EXPECT_GE(Sounding(got.channels).size(), 3u);

  tapped.SetChannelTap(false);
  EXPECT_TRUE(tapped.ChannelSamples().empty());
}

TEST(SessionChannels, MutingChannelKRemovesExactlyItsOutputs) {
  Session whole(IntroTune(), Seconds(3));
  whole.SetChannelTap(true);
  Writes whole_writes;
  ListenTo(whole, whole_writes);
  const Rendered reference = RenderAll(whole, 4'096, 1'000'000);
  const std::vector<int> sounding = Sounding(reference.channels);
  ASSERT_GE(sounding.size(), 3u);

  for (const int k : sounding) {
    SCOPED_TRACE("channel " + std::to_string(k));
    const uint16_t mask = static_cast<uint16_t>(1 << k);
    Session session(IntroTune(), Seconds(3));
    session.SetMutedChannels(mask);
    EXPECT_EQ(session.MutedChannels(), mask);
    Writes writes;
    ListenTo(session, writes);
    const Rendered muted = RenderAll(session, 4'096, 1'000'000);
    ASSERT_EQ(muted.mix.size(), reference.mix.size());
    bool differs = false;
    for (size_t i = 0; i < muted.mix.size(); ++i) {
      ASSERT_EQ(muted.mix[i], MixOf(reference.channels[i], mask)) << "sample " << i;
      differs = differs || muted.mix[i] != reference.mix[i];
    }
    EXPECT_TRUE(differs);
    EXPECT_TRUE(writes == whole_writes) << "muting changed the chip's writes";
  }
}

// A seek back starts the machine again: the mask and the tap stay, and what the tap held from
// before the seek is gone.
TEST(SessionChannels, MaskAndTapHoldAcrossSeeks) {
  Session reference(IntroTune(), Seconds(3));
  reference.SetChannelTap(true);
  const Rendered whole = RenderAll(reference, 4'096, 1'000'000);
  const std::vector<int> sounding = Sounding(whole.channels);
  ASSERT_FALSE(sounding.empty());
  const uint16_t mask = static_cast<uint16_t>((1 << sounding.front()) | (1 << sounding.back()));

  Session session(IntroTune(), Seconds(3));
  session.SetChannelTap(true);
  session.SetMutedChannels(mask);
  RenderAll(session, 4'096, 60'000);
  session.SeekSample(20'000);
  EXPECT_TRUE(session.ChannelSamples().empty());
  EXPECT_EQ(session.MutedChannels(), mask);
  const Rendered after = RenderAll(session, 4'096, 30'000);
  ASSERT_EQ(after.mix.size(), 30'000u);
  for (size_t i = 0; i < after.mix.size(); ++i) {
    ASSERT_EQ(after.channels[i], whole.channels[20'000 + i]) << "sample " << i;
    ASSERT_EQ(after.mix[i], MixOf(whole.channels[20'000 + i], mask)) << "sample " << i;
  }
}

// A stream's channels at its rate, the tap switched on after a first stretch: at the chip's rate
// the chip's own outputs (through the DAC, the mix exactly); at other rates each channel through
// a filter in step with the mix's, so that their sum is the mix but for the DAC's rounding of
// the sum (at most 63, a little more through the filter). One sample out of step would be off by
// thousands.
TEST(SessionChannels, StreamChannelsAtTheStreamsRateSumToItsMix) {
  for (const uint32_t rate : {0u, 48'000u, 22'050u}) {
    SCOPED_TRACE("rate " + std::to_string(rate));
    Session session(IntroTune(), Seconds(4));
    PcmStream stream(session, rate);
    std::vector<float> block(999);
    for (int i = 0; i < 10; ++i) {
      ASSERT_EQ(stream.Render(block), block.size());
      EXPECT_TRUE(stream.ChannelSamples(0).empty());
    }
    session.SetChannelTap(true);
    // The channels' filters start from silence: their first outputs, a filter's length of them
    // (up to a few hundred at the lower rates), lack the samples before.
    const size_t settled = rate == 0 ? 0 : 512;
    size_t made = 0, compared = 0;
    float worst = 0;
    while ((made = stream.Render(block)) > 0) {
      for (size_t i = 0; i < made; ++i, ++compared) {
        float sum = 0;
        Opl2ChannelSamples native{};
        for (int ch = 0; ch < kChannelCount; ++ch) {
          ASSERT_EQ(stream.ChannelSamples(ch).size(), made);
          sum += stream.ChannelSamples(ch)[i];
          native[ch] = static_cast<int16_t>(stream.ChannelSamples(ch)[i]);
        }
        if (rate == 0) {
          ASSERT_EQ(block[i], MixOf(native, 0)) << "sample " << compared;
        }
        if (compared >= settled) worst = std::max(worst, std::abs(sum - block[i]));
      }
    }
    EXPECT_GT(compared, 50'000u);
    EXPECT_LE(worst, 80.0f);
  }
}

// Asked for the chip's rate, a resampled stream's channels are the chip's own outputs of every
// native sample it took, in order and none twice, whatever the blocks (one of 9,000 outputs
// takes three of the session's renders): those of a session tapped directly, and the mix as
// heard is the same as without.
TEST(SessionChannels, StreamChannelsAtTheChipsRateAreTheChipsOwn) {
  Session direct(IntroTune(), Seconds(3));
  direct.SetChannelTap(true);
  const Rendered expected = RenderAll(direct, 4'096, 49'716 * 3);

  Session session(IntroTune(), Seconds(3));
  session.SetChannelTap(true);
  PcmStream stream(session, 48'000, StreamChannels::kAtChipRate);
  Session plain_session(IntroTune(), Seconds(3));
  PcmStream plain(plain_session, 48'000);
  std::vector<Opl2ChannelSamples> taken;
  for (const size_t block : {9'000u, 1u, 333u, 4'800u}) {
    std::vector<float> out(block);
    std::vector<float> without(block);
    for (int i = 0; i < 5; ++i) {
      const size_t made = stream.Render(out);
      ASSERT_EQ(plain.Render(without), made);
      EXPECT_TRUE(out == without);
      const size_t count = stream.ChannelSamples(0).size();
      for (size_t s = 0; s < count; ++s) {
        Opl2ChannelSamples samples{};
        for (int ch = 0; ch < kChannelCount; ++ch) {
          ASSERT_EQ(stream.ChannelSamples(ch).size(), count);
          samples[ch] = static_cast<int16_t>(stream.ChannelSamples(ch)[s]);
        }
        taken.push_back(samples);
      }
    }
  }
  ASSERT_GT(taken.size(), 49'716u);
  ASSERT_LE(taken.size(), expected.channels.size());
  EXPECT_TRUE(std::equal(taken.begin(), taken.end(), expected.channels.begin()));
}

}  // namespace
}  // namespace playback
