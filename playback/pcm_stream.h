// A session's sound at the rate a caller wants: the chip's own samples as they are (rate 0), or
// resampled by the polyphase filter (polyphase_resampler.h), an output sample at its own time
// (the filter centred on it) and ending at round(span's
// length x rate) outputs, as tuneplay's resampled WAV, the filter's tail included.
//
// With the session's channel tap on (Session::SetChannelTap), each Render also gives the nine
// channels' outputs at the same rate: at the chip's rate the chip's own values, else through
// the mix's filter in step with it (ChannelResampler: the same output times), so that the
// channels' outputs summed are the mix resampled before its DAC. A caller that looks only at
// the chip's own outputs (a meter's peaks, a scope) asks for StreamChannels::kAtChipRate
// instead and saves the nine channels' filters, which cost several times the mix's.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/opl2/opl2_chip.h"
#include "playback/channel_resampler.h"
#include "playback/polyphase_resampler.h"
#include "playback/session.h"

namespace playback {

// What a stream gives of the channels while the session's tap is on.
enum class StreamChannels : uint8_t {
  kAtStreamRate,  // each channel at the stream's rate, one output for each sample of the mix
  kAtChipRate,    // the chip's own outputs, one for each native sample the Render took
};

class PcmStream {
 public:
  // `rate_hz` 0: the chip's native rate (where both kinds of channels are the same). The session
  // must outlive the stream.
  PcmStream(Session& session, uint32_t rate_hz,
            StreamChannels channels = StreamChannels::kAtStreamRate);

  // The next out.size() mono samples, on the scale of 16-bit ones (-32,768 to 32,767, more than
  // that only through the filter's overshoot); fewer only at the end.
  size_t Render(std::span<float> out);
  // After a seek of the session: the stream goes on from where the session now is.
  void Restart();
  // The seconds of sound given out since the tune's start, in the timeline of the outputs: their
  // count over the rate, the chip's own samples counted at the span's kSpanRateHz (as a WAV
  // of them plays and as the span's length counts them). Not the session's position, which at
  // another rate runs ahead by what the filter has read.
  double SecondsOut() const;
  // The session's sample that the output at `seconds` in that timeline lies on, for a seek.
  uint64_t SampleAtSeconds(double seconds) const;
  // Channel `channel`'s outputs of the last Render on the same scale: one for each sample it
  // gave (kAtStreamRate), or for each native sample it took from the session (kAtChipRate,
  // the chip's own values); empty while the session's tap is off.
  std::span<const float> ChannelSamples(int channel) const;

 private:
  size_t RenderNative(std::span<float> out);
  size_t RenderResampled(std::span<float> out);
  uint64_t OutputsFor(uint64_t native_samples) const;
  // With the tap on: the session's channel outputs of its last render, `count` samples, into
  // the channels' outputs (the chip's rate) or their resamplers, padded with silence to
  // `pushed`.
  void TakeChannels(size_t count, size_t pushed);
  void ReadChannels(size_t count);

  Session& session_;
  uint32_t rate_hz_;
  StreamChannels channels_;
  PolyphaseResampler resampler_;
  std::vector<int16_t> native_;
  std::vector<float> input_;
  uint64_t native_taken_ = 0;  // native samples from the session since the tune's start
  uint64_t made_ = 0;          // outputs since the tune's start
  bool session_ended_ = false;

  static constexpr int kChannels = platform::opl2::kChannelCount;
  bool tapping_ = false;  // the channels' state below follows the mix's
  std::array<std::vector<float>, kChannels> channel_out_;
  std::optional<ChannelResampler> channel_resampler_;  // in step with resampler_, if resampled
  bool ResamplesChannels() const {
    return rate_hz_ != 0 && channels_ == StreamChannels::kAtStreamRate;
  }
};

}  // namespace playback
