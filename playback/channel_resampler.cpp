#include "playback/channel_resampler.h"

namespace playback {

namespace {
// Input no output needs any more is dropped once there is this much of it (as the mix's is).
constexpr size_t kDropAfter = 4'096;
}  // namespace

ChannelResampler::ChannelResampler(const PolyphaseResampler& mix)
    : mix_(mix), coefficients_(static_cast<size_t>(mix.Taps())) {
  const PolyphaseResampler::Position where = mix.Where();
  input_.assign(where.held, Frame{});
  fraction_ = where.fraction;
  step_ = where.step;
}

void ChannelResampler::Push(std::span<const platform::Opl2ChannelSamples> input, size_t silence) {
  if (window_ >= kDropAfter && window_ * 2 >= input_.size()) {
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(window_));
    window_ = 0;
  }
  for (const platform::Opl2ChannelSamples& samples : input) {
    Frame& frame = input_.emplace_back();
    for (int ch = 0; ch < kChannels; ++ch) frame[ch] = static_cast<float>(samples[ch]);
  }
  input_.resize(input_.size() + silence, Frame{});
}

void ChannelResampler::Read(size_t count, std::array<std::vector<float>, kChannels>& out) {
  const size_t taps = coefficients_.size();
  for (size_t made = 0; made < count && window_ + taps <= input_.size(); ++made) {
    mix_.Coefficients(fraction_, coefficients_);
    Frame sums{};
    const Frame* window = &input_[window_];
    for (size_t k = 0; k < taps; ++k) {
      for (int ch = 0; ch < kChannels; ++ch) sums[ch] += window[k][ch] * coefficients_[k];
    }
    for (int ch = 0; ch < kChannels; ++ch) out[ch].push_back(sums[ch]);
    const uint64_t next = fraction_ + step_;
    window_ += static_cast<size_t>(next >> 32);
    fraction_ = static_cast<uint32_t>(next);
  }
}

}  // namespace playback
