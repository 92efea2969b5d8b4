#include "formats/wav.h"

#include <samplerate.h>

#include <algorithm>
#include <string>

#include "formats/safe_output.h"

namespace formats {
namespace {

constexpr size_t kBlockFrames = 16'384;
SRC_STATE* State(void* state) {
  return static_cast<SRC_STATE*>(state);
}

}  // namespace

uint64_t ResampledLength(uint64_t native_samples, uint32_t rate_hz) {
  // native x rate / (clock / 72), to the nearest whole sample; exact for any stream shorter
  // than years.
  constexpr uint64_t kClock = platform::opl2::kClockHz;
  return (native_samples * rate_hz * platform::opl2::kClocksPerSample + kClock / 2) / kClock;
}

NativeResampler::NativeResampler(uint64_t native_samples, uint32_t rate_hz, SampleSink sink)
    : length_(rate_hz == 0 ? 0 : ResampledLength(native_samples, rate_hz)),
      ratio_(rate_hz / kNativeRateHz),
      sink_(std::move(sink)) {
  if (rate_hz == 0) throw AudioError("output rate 0 Hz");
  if (ratio_ < 1.0 / 256 || ratio_ > 256) {
    throw AudioError("output rate " + std::to_string(rate_hz) + " Hz is out of range");
  }
  int error = 0;
  state_ = src_new(SRC_SINC_BEST_QUALITY, 1, &error);
  if (state_ == nullptr) throw AudioError(std::string("resampling failed: ") + src_strerror(error));
  in_.resize(kBlockFrames);
  out_.resize(kBlockFrames);
  shorts_.resize(kBlockFrames);
}

NativeResampler::~NativeResampler() {
  src_delete(State(state_));
}

void NativeResampler::Push(std::span<const int16_t> native) {
  while (!native.empty()) {
    const size_t count = std::min(native.size(), in_.size());
    src_short_to_float_array(native.data(), in_.data(), static_cast<int>(count));
    Process(std::span(in_).first(count), false);
    native = native.subspan(count);
  }
}

void NativeResampler::Finish() {
  Process({}, true);
  std::fill(shorts_.begin(), shorts_.end(), int16_t{0});
  while (emitted_ < length_) {
    const size_t count =
        static_cast<size_t>(std::min<uint64_t>(shorts_.size(), length_ - emitted_));
    sink_(std::span(shorts_).first(count));
    emitted_ += count;
  }
}

void NativeResampler::Process(std::span<const float> in, bool last) {
  for (;;) {
    SRC_DATA data{};
    // The converter takes no null input pointer, even with no input frames (the last call).
    static constexpr float kNoInput = 0;
    data.data_in = in.empty() ? &kNoInput : in.data();
    data.input_frames = static_cast<long>(in.size());
    data.data_out = out_.data();
    data.output_frames = static_cast<long>(out_.size());
    data.src_ratio = ratio_;
    data.end_of_input = last ? 1 : 0;
    if (const int error = src_process(State(state_), &data); error != 0) {
      throw AudioError(std::string("resampling failed: ") + src_strerror(error));
    }
    Emit(std::span(out_).first(static_cast<size_t>(data.output_frames_gen)));
    in = in.subspan(static_cast<size_t>(data.input_frames_used));
    // Done when the input is taken and, at the end, the converter has nothing more to give.
    if (in.empty() && (!last || data.output_frames_gen == 0)) return;
    if (data.input_frames_used == 0 && data.output_frames_gen == 0) return;
  }
}

void NativeResampler::Emit(std::span<const float> out) {
  const size_t count = static_cast<size_t>(std::min<uint64_t>(out.size(), length_ - emitted_));
  if (count == 0) return;
  src_float_to_short_array(out.data(), shorts_.data(), static_cast<int>(count));
  sink_(std::span(shorts_).first(count));
  emitted_ += count;
}

std::vector<int16_t> ResampleNative(std::span<const int16_t> native, uint32_t rate_hz) {
  std::vector<int16_t> result;
  NativeResampler resampler(native.size(), rate_hz, [&result](std::span<const int16_t> out) {
    result.insert(result.end(), out.begin(), out.end());
  });
  result.reserve(ResampledLength(native.size(), rate_hz));
  resampler.Push(native);
  resampler.Finish();
  return result;
}

std::vector<uint8_t> WavImage(std::span<const int16_t> samples, uint32_t header_rate_hz) {
  std::vector<uint8_t> bytes = WavHeader(samples.size(), header_rate_hz);
  const std::vector<uint8_t> data = RawImage(samples);
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

void WriteWav(const std::filesystem::path& path, std::span<const int16_t> native,
              uint32_t rate_hz) {
  std::vector<int16_t> resampled;
  std::span<const int16_t> samples = native;
  if (rate_hz != 0) {
    resampled = ResampleNative(native, rate_hz);
    samples = resampled;
  }
  WriteBytes(path, WavImage(samples, rate_hz != 0 ? rate_hz : kNativeRateHeaderHz));
}

void WriteBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::string error;
  if (!WriteFileSafely(path, bytes, error)) throw AudioError(error);
}

void WriteRaw(const std::filesystem::path& path, std::span<const int16_t> samples) {
  WriteBytes(path, RawImage(samples));
}

}  // namespace formats
