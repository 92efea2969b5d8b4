// A session's sound at the rate a caller wants: the chip's own samples as they are (rate 0), or
// resampled by the polyphase filter (polyphase_resampler.h), an output sample at its own time
// (the filter centred on it) and ending at round(span's
// length x rate) outputs, as tuneplay's resampled WAV, the filter's tail included.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "playback/polyphase_resampler.h"
#include "playback/session.h"

namespace playback {

class PcmStream {
 public:
  // `rate_hz` 0: the chip's native rate. The session must outlive the stream.
  PcmStream(Session& session, uint32_t rate_hz);

  // The next out.size() mono samples, on the scale of 16-bit ones (-32,768 to 32,767, more than
  // that only through the filter's overshoot); fewer only at the end.
  size_t Render(std::span<float> out);
  // After a seek of the session: the stream goes on from where the session now is.
  void Restart();

 private:
  size_t RenderNative(std::span<float> out);
  size_t RenderResampled(std::span<float> out);
  uint64_t OutputsFor(uint64_t native_samples) const;

  Session& session_;
  uint32_t rate_hz_;
  PolyphaseResampler resampler_;
  std::vector<int16_t> native_;
  std::vector<float> input_;
  uint64_t native_taken_ = 0;  // native samples from the session since the tune's start
  uint64_t made_ = 0;          // outputs since the tune's start
  bool session_ended_ = false;
};

}  // namespace playback
