/*
 * Feeds 16-bit native-rate samples through a polyphase resampler in blocks and hands the result to
 * the sink until a length fixed at construction is reached. Push and Finish both put input in and
 * leave the output to Drain, which counts what has gone out. Finish belongs after the last Push,
 * or its silence would land in the middle of the sound.
 */
#include "playback/native_resampler.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/opl2/opl2_timing.h"

namespace playback {

namespace {

constexpr size_t kBlock = 16'384;

PolyphaseResampler::Design DesignOf(uint32_t rate_hz) {
  constexpr double kMostRatio = 256;
  const double ratio = rate_hz / platform::opl2::kNativeRateHz;
  // A rate of 0 fails here too, before the constructor's body divides by it.
  if (ratio < 1 / kMostRatio || ratio > kMostRatio) {
    throw std::invalid_argument("output rate " + std::to_string(rate_hz) + " Hz is out of range");
  }
  return PolyphaseResampler::DesignFor(platform::opl2::kNativeRateHz, rate_hz);
}

}  // namespace

uint64_t ResampledLength(uint64_t native_samples, uint32_t rate_hz) {
  // native x rate / (clock / 72), to the nearest whole sample.
  constexpr uint64_t kClock = platform::opl2::kClockHz;
  return (native_samples * rate_hz * platform::opl2::kClocksPerSample + kClock / 2) / kClock;
}

NativeResampler::NativeResampler(uint64_t native_samples, uint32_t rate_hz, Sink sink)
    : length_(ResampledLength(native_samples, rate_hz)),
      sink_(std::move(sink)),
      resampler_(DesignOf(rate_hz)),
      out_(kBlock),
      shorts_(kBlock) {
  resampler_.SetStep(platform::opl2::kNativeRateHz / rate_hz);
}

void NativeResampler::Push(std::span<const int16_t> native) {
  while (!native.empty()) {
    const size_t count = std::min(native.size(), kBlock);
    in_.assign(native.begin(), native.begin() + static_cast<std::ptrdiff_t>(count));
    resampler_.Push(in_);
    Drain();
    native = native.subspan(count);
  }
}

void NativeResampler::Finish() {
  while (emitted_ < length_) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kBlock, length_ - emitted_));
    // At least one sample of silence goes in on each turn, so the loop moves on even when
    // InputWanted answers 0.
    in_.assign(std::max<size_t>(1, resampler_.InputWanted(want)), 0.0f);
    resampler_.Push(in_);
    Drain();
  }
}

void NativeResampler::Drain() {
  for (;;) {
    // Capped by the block, which is the size of both buffers, and by what is still owed: for a
    // length of 40,000, full reads would be 16,384, 16,384 and 7,232.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kBlock, length_ - emitted_));
    if (want == 0) return;
    const size_t made = resampler_.Read(std::span(out_).first(want));
    if (made == 0) return;
    std::transform(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(made), shorts_.begin(),
                   ToSample16);
    sink_(std::span(shorts_).first(made));
    emitted_ += made;
  }
}

std::vector<int16_t> ResampleNative(std::span<const int16_t> native, uint32_t rate_hz) {
  std::vector<int16_t> result;
  result.reserve(ResampledLength(native.size(), rate_hz));
  NativeResampler resampler(native.size(), rate_hz, [&result](std::span<const int16_t> out) {
    result.insert(result.end(), out.begin(), out.end());
  });
  resampler.Push(native);
  resampler.Finish();
  return result;
}

}  // namespace playback
