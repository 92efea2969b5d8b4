// The chip's nine channels through the mix's filter, in step with it: each output of every
// channel lies at the time of the mix's output made at the same point, so that the channels'
// outputs summed are the mix resampled (but for its DAC's rounding). The coefficients of an
// output are worked out once for all nine, which makes this about three times cheaper than nine
// resamplers of their own.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/opl2/opl2_chip.h"
#include "playback/polyphase_resampler.h"

namespace playback {

class ChannelResampler {
 public:
  static constexpr int kChannels = platform::opl2::kChannelCount;

  // In step with `mix` from where it is now, as if the channels had been silent until then;
  // `mix` outlives this, and its step does not change while this runs.
  explicit ChannelResampler(const PolyphaseResampler& mix);

  // The channels' samples that the mix's resampler got as their sum, `input.size()` of them,
  // then `silence` samples of silence (as the mix gets past the end).
  void Push(std::span<const platform::Opl2ChannelSamples> input, size_t silence);
  // The next `count` outputs of each channel (as many as the mix's Read gave), appended to
  // out[channel].
  void Read(size_t count, std::array<std::vector<float>, kChannels>& out);

 private:
  using Frame = std::array<float, kChannels>;

  const PolyphaseResampler& mix_;
  std::vector<Frame> input_;
  size_t window_ = 0;
  uint32_t fraction_ = 0;  // 0.32 fixed point
  uint64_t step_ = 0;      // 32.32 fixed point
  std::vector<float> coefficients_;
};

}  // namespace playback
