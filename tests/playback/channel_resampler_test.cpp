// ChannelResampler: each of the nine channels comes out as the mix's filter alone makes it of that
// channel's samples, in step with the mix's outputs, whatever the pushes' sizes and the silence
// after the end.
#include "playback/channel_resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/opl2/opl2_timing.h"

namespace playback {
namespace {

using platform::Opl2ChannelSamples;
constexpr int kChannels = ChannelResampler::kChannels;

TEST(ChannelResampler, EachChannelIsTheFilterOfItAlone) {
  for (const double rate : {48'000.0, 22'050.0}) {
    SCOPED_TRACE("rate " + std::to_string(rate));
    const double step = platform::opl2::kNativeRateHz / rate;
    const PolyphaseResampler::Design design =
        PolyphaseResampler::DesignFor(platform::opl2::kNativeRateHz, rate);
    PolyphaseResampler mix(design);
    mix.SetStep(step);
    ChannelResampler channels(mix);
    std::vector<PolyphaseResampler> alone(kChannels, PolyphaseResampler(design));
    for (PolyphaseResampler& one : alone) one.SetStep(step);

    // Channel k: a tone of its own, louder the higher k; the last pushes end in silence.
    std::array<std::vector<float>, kChannels> got, expected;
    size_t next = 0;
    for (const size_t block : {1u, 999u, 4'096u, 37u, 10'000u}) {
      const size_t outputs = block / 2;
      const size_t wanted = mix.InputWanted(outputs);
      std::vector<Opl2ChannelSamples> input(wanted / 2);
      std::vector<float> sum(wanted, 0.0f);
      for (size_t i = 0; i < input.size(); ++i, ++next) {
        for (int ch = 0; ch < kChannels; ++ch) {
          const double phase = 2 * std::numbers::pi * (110.0 * (ch + 1)) * next / 49'716.0;
          input[i][ch] = static_cast<int16_t>(std::lround(400 * (ch + 1) * std::sin(phase)));
          sum[i] += input[i][ch];
        }
      }
      mix.Push(sum);
      channels.Push(input, wanted - input.size());
      std::vector<float> mixed(outputs);
      const size_t read = mix.Read(mixed);
      ASSERT_EQ(read, outputs);
      channels.Read(read, got);
      for (int ch = 0; ch < kChannels; ++ch) {
        std::vector<float> one(wanted, 0.0f);
        for (size_t i = 0; i < input.size(); ++i) one[i] = input[i][ch];
        alone[ch].Push(one);
        std::vector<float> out(outputs);
        ASSERT_EQ(alone[ch].Read(out), outputs);
        expected[ch].insert(expected[ch].end(), out.begin(), out.end());
      }
    }
    for (int ch = 0; ch < kChannels; ++ch) {
      ASSERT_EQ(got[ch].size(), expected[ch].size()) << "channel " << ch;
      for (size_t i = 0; i < got[ch].size(); ++i) {
        ASSERT_NEAR(got[ch][i], expected[ch][i], 0.01) << "channel " << ch << ", output " << i;
      }
    }
  }
}

}  // namespace
}  // namespace playback
