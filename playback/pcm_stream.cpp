/*
 * Pulls 16-bit samples from the session in blocks and gives them out as floats, either unchanged
 * or through the polyphase filter. Render first brings the channel state in line with the
 * session's tap, then hands over to RenderNative or RenderResampled, which feed the channels
 * through TakeChannels and ReadChannels beside the mix. native_taken_ and made_ count input and
 * output from the tune's start, so times and the end of the sound follow from them. After a seek
 * of the session, Restart has to run before the next Render.
 */
#include "playback/pcm_stream.h"

#include <algorithm>
#include <cmath>

#include "platform/opl2/opl2_timing.h"

namespace playback {

namespace {
constexpr size_t kBlock = 4'096;
}

PcmStream::PcmStream(Session& session, uint32_t rate_hz, StreamChannels channels)
    : session_(session),
      rate_hz_(rate_hz),
      channels_(channels),
      resampler_(rate_hz == 0
                     ? PolyphaseResampler::Design{}
                     : PolyphaseResampler::DesignFor(platform::opl2::kNativeRateHz, rate_hz)) {
  Restart();
}

void PcmStream::Restart() {
  channel_resampler_.reset();  // in step with the mix's again from the next Render
  for (std::vector<float>& channel : channel_out_) channel.clear();
  native_taken_ = session_.Position().samples;
  // Counting from the session's position rather than from zero keeps SecondsOut right after a seek
  // or for a stream made in mid-tune.
  made_ = OutputsFor(native_taken_);
  session_ended_ = false;
  if (rate_hz_ == 0) return;
  resampler_.Reset();  // its first output centred on the first sample: output k lies at k / rate
  resampler_.SetStep(platform::opl2::kNativeRateHz / rate_hz_);
}

uint64_t PcmStream::OutputsFor(uint64_t native_samples) const {
  if (rate_hz_ == 0) return native_samples;
  // The outputs before the chip's sample `native_samples`: the filter steps by the chip's own
  // rate over the output rate (Restart), so output k lies on the chip's sample k x that step.
  using platform::opl2::kClockHz;
  using platform::opl2::kClocksPerSample;
  // Multiplying before the one division keeps the count exact, and half the divisor added first
  // rounds it to the nearest output.
  return (native_samples * rate_hz_ * kClocksPerSample + kClockHz / 2) / kClockHz;
}

double PcmStream::SecondsOut() const {
  if (rate_hz_ == 0) return static_cast<double>(native_taken_) / kSpanRateHz;
  return static_cast<double>(made_) / rate_hz_;
}

uint64_t PcmStream::SampleAtSeconds(double seconds) const {
  // Undoes SecondsOut: output k at k / rate seconds lies on native sample k x native rate / rate,
  // which is seconds x native rate.
  const double rate = rate_hz_ == 0 ? kSpanRateHz : platform::opl2::kNativeRateHz;
  return static_cast<uint64_t>(std::llround(seconds * rate));
}

size_t PcmStream::Render(std::span<float> out) {
  if (session_.ChannelTap() != tapping_) {
    tapping_ = session_.ChannelTap();
    channel_resampler_.reset();
    if (!tapping_) channel_out_ = {};
  }
  if (tapping_ && ResamplesChannels() && !channel_resampler_) {
    // Built from the mix's filter before this Render pushes anything more, so that both stand at
    // the same position even when the tap comes on in mid-stream.
    channel_resampler_.emplace(resampler_);
  }
  for (std::vector<float>& channel : channel_out_) channel.clear();
  return rate_hz_ == 0 ? RenderNative(out) : RenderResampled(out);
}

std::span<const float> PcmStream::ChannelSamples(int channel) const {
  return channel_out_[static_cast<size_t>(channel)];
}

void PcmStream::TakeChannels(size_t count, size_t pushed) {
  const std::span<const platform::Opl2ChannelSamples> samples =
      session_.ChannelSamples().first(count);
  // The difference is the silence to add: 300 samples made of 500 needed gives 200. It is
  // unsigned, so `pushed` must not be below `count`.
  if (ResamplesChannels()) return channel_resampler_->Push(samples, pushed - count);
  for (int ch = 0; ch < kChannels; ++ch) {
    for (const platform::Opl2ChannelSamples& s : samples) {
      channel_out_[ch].push_back(static_cast<float>(s[ch]));
    }
  }
}

void PcmStream::ReadChannels(size_t count) {
  if (ResamplesChannels()) channel_resampler_->Read(count, channel_out_);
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
    if (tapping_) TakeChannels(made, made);
    done += made;
    native_taken_ += made;
    made_ += made;
    // A short block from the session means its end.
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
      // Without a span length, the native samples taken so far decide the end; the silence pushed
      // for the tail is not among them.
      const uint64_t last =
          length_ns ? CountAtRate(*length_ns, rate_hz_) : OutputsFor(native_taken_);
      if (made_ >= last) break;
      want = static_cast<size_t>(std::min<uint64_t>(want, last - made_));
    }
    const size_t needed = resampler_.InputWanted(want);
    if (needed > 0) {
      input_.assign(needed, 0.0f);  // past the end: silence, for the filter's tail
      size_t made = 0;
      if (!session_ended_) {
        native_.resize(needed);
        made = session_.Render(native_);
        std::transform(native_.begin(), native_.begin() + static_cast<std::ptrdiff_t>(made),
                       input_.begin(), [](int16_t s) { return static_cast<float>(s); });
        native_taken_ += made;
        // The rest of input_ is already zero, so the filter gets its full input even from a short
        // block.
        if (made < needed) session_ended_ = true;
      }
      resampler_.Push(input_);
      if (tapping_) TakeChannels(made, needed);
      // `want` was chosen before the end was known. The next pass cuts it to what is left, say
      // from 4,096 to 1,000, finds enough input held and goes on to Read.
      if (session_ended_) continue;  // the end is known now: the count of outputs left
    }
    const size_t read = resampler_.Read(out.subspan(done, want));
    // The same count as the mix's read keeps the two filters in step.
    if (tapping_) ReadChannels(read);
    done += read;
    made_ += read;
  }
  return done;
}

}  // namespace playback
