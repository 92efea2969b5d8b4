// The chip's samples at another rate for a file: 16-bit samples in at the chip's native rate
// (clock / 72), 16-bit samples out through the polyphase resampler (polyphase_resampler.h, its
// DesignFor), as they come, exactly ResampledLength of them in all: the filter's tail is made
// from silence past the input's end. Output k lies at k / rate, the filter centred on it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "playback/polyphase_resampler.h"

namespace playback {

// The number of samples `native_samples` at the native rate become at `rate_hz`: the nearest
// whole number to native_samples x rate_hz / native rate, exact for any stream shorter than
// years.
uint64_t ResampledLength(uint64_t native_samples, uint32_t rate_hz);

class NativeResampler {
 public:
  using Sink = std::function<void(std::span<const int16_t>)>;

  // Throws std::invalid_argument for a rate more than 256 times the native rate's or less than
  // its 256th.
  NativeResampler(uint64_t native_samples, uint32_t rate_hz, Sink sink);

  void Push(std::span<const int16_t> native);
  // The last samples, from silence past the end, up to the length.
  void Finish();

 private:
  // Reads every output that the input pushed allows, up to the length.
  void Drain();

  uint64_t length_;
  Sink sink_;
  PolyphaseResampler resampler_;
  std::vector<float> in_;
  std::vector<float> out_;
  std::vector<int16_t> shorts_;
  uint64_t emitted_ = 0;
};

// Resamples native-rate samples to `rate_hz` in memory (NativeResampler).
std::vector<int16_t> ResampleNative(std::span<const int16_t> native, uint32_t rate_hz);

}  // namespace playback
