#include "playback/pcm_stream.h"

#include <algorithm>
#include <cmath>

#include "platform/opl2/opl2_timing.h"

namespace playback {

namespace {
constexpr size_t kBlock = 4'096;
}

PcmStream::PcmStream(Session& session, uint32_t rate_hz)
    : session_(session),
      rate_hz_(rate_hz),
      resampler_(rate_hz == 0
                     ? PolyphaseResampler::Design{}
                     : PolyphaseResampler::DesignFor(platform::opl2::kNativeRateHz, rate_hz)) {
  Restart();
}

void PcmStream::Restart() {
  native_taken_ = session_.Position().samples;
  made_ = OutputsFor(native_taken_);
  session_ended_ = false;
  if (rate_hz_ == 0) return;
  resampler_.Reset();  // its first output centred on the first sample: output k lies at k / rate
  resampler_.SetStep(platform::opl2::kNativeRateHz / rate_hz_);
}

uint64_t PcmStream::OutputsFor(uint64_t native_samples) const {
  if (rate_hz_ == 0) return native_samples;
  // Counted at the span's 49,716 Hz, as the span's length is: round(length x rate) outputs.
  return (native_samples * rate_hz_ + kSpanRateHz / 2) / kSpanRateHz;
}

size_t PcmStream::Render(std::span<float> out) {
  return rate_hz_ == 0 ? RenderNative(out) : RenderResampled(out);
}

size_t PcmStream::RenderNative(std::span<float> out) {
  size_t done = 0;
  native_.resize(kBlock);
  while (done < out.size()) {
    const size_t want = std::min(kBlock, out.size() - done);
    const size_t made = session_.Render(std::span(native_).first(want));
    std::transform(native_.begin(), native_.begin() + static_cast<std::ptrdiff_t>(made),
                   out.begin() + static_cast<std::ptrdiff_t>(done),
                   [](int16_t s) { return static_cast<float>(s); });
    done += made;
    native_taken_ += made;
    made_ += made;
    if (made < want) break;
  }
  return done;
}

size_t PcmStream::RenderResampled(std::span<float> out) {
  size_t done = 0;
  while (done < out.size()) {
    size_t want = std::min(kBlock, out.size() - done);
    if (session_ended_) {
      // The span's length at the rate, as tuneplay's resampled WAV holds it.
      const std::optional<uint64_t> length_ns = session_.SpanLengthNs();
      const uint64_t last =
          length_ns ? CountAtRate(*length_ns, rate_hz_) : OutputsFor(native_taken_);
      if (made_ >= last) break;
      want = static_cast<size_t>(std::min<uint64_t>(want, last - made_));
    }
    const size_t needed = resampler_.InputWanted(want);
    if (needed > 0) {
      input_.assign(needed, 0.0f);  // past the end: silence, for the filter's tail
      if (!session_ended_) {
        native_.resize(needed);
        const size_t made = session_.Render(native_);
        std::transform(native_.begin(), native_.begin() + static_cast<std::ptrdiff_t>(made),
                       input_.begin(), [](int16_t s) { return static_cast<float>(s); });
        native_taken_ += made;
        if (made < needed) session_ended_ = true;
      }
      resampler_.Push(input_);
      if (session_ended_) continue;  // the end is known now: the count of outputs left
    }
    const size_t read = resampler_.Read(out.subspan(done, want));
    done += read;
    made_ += read;
  }
  return done;
}

}  // namespace playback
