#include "host/record/vgm_recorder.h"

#include <stdexcept>

#include "platform/emu_time.h"
#include "platform/opl2/opl2_timing.h"
#include "playback/session.h"

namespace host {

using formats::kVgmTickRate;
using formats::kYm3812Clock;

namespace {

constexpr uint64_t kTicksTimesClockPerSample =
    uint64_t{platform::opl2::kClocksPerSample} * kVgmTickRate;

}  // namespace

uint64_t VgmRecorder::FirstTickAtOrAfter(uint64_t native_sample) {
  // ceil(s x 72 x 44,100 / clock): the tick's native position floor(k x clock / (72 x 44,100))
  // is then s, or s + 1 where no tick falls inside sample s (ticks are 1.13 samples apart).
  const uint64_t whole = native_sample / kYm3812Clock;
  const uint64_t rest = native_sample % kYm3812Clock;
  return whole * kTicksTimesClockPerSample +
         (rest * kTicksTimesClockPerSample + kYm3812Clock - 1) / kYm3812Clock;
}

uint64_t VgmRecorder::FirstSampleReaching(uint64_t tick) {
  // ceil(s x 72 x 44,100 / clock) >= tick exactly when s x 72 x 44,100 > (tick - 1) x clock.
  if (tick == 0) return 0;
  return platform::MulDivFloor(tick - 1, kYm3812Clock, kTicksTimesClockPerSample) + 1;
}

VgmRecorder::VgmRecorder(formats::ByteSink data) : writer_(std::move(data)) {}

void VgmRecorder::Hold(uint8_t reg, uint8_t value, uint64_t sample) {
  if (sample < last_sample_) {
    throw std::invalid_argument("VgmRecorder: write times must not decrease");
  }
  last_sample_ = sample;
  held_.push_back({sample, reg, value});
}

void VgmRecorder::Release(uint64_t sample) {
  while (!held_.empty() && held_.front().sample < sample) {
    const platform::SampleWrite& w = held_.front();
    writer_.Write({FirstTickAtOrAfter(w.sample), w.reg, w.value});
    held_.pop_front();
  }
}

std::vector<uint8_t> VgmRecorder::Finish(uint64_t end_sample, uint64_t total_ticks,
                                         const std::optional<formats::Gd3Tag>& tag) {
  Release(end_sample);
  held_.clear();  // at or past the end: not heard
  return writer_.Finish(total_ticks, kYm3812Clock, tag);
}

void VgmRecorder::Record(uint8_t reg, uint8_t value, uint64_t sample) {
  // The run goes on at least to this write's sample, so every write before it is heard.
  Release(sample);
  Hold(reg, value, sample);
}

std::vector<uint8_t> VgmRecorder::FinishRun(uint64_t end_sample,
                                            const std::optional<formats::Gd3Tag>& tag) {
  return Finish(end_sample, FirstTickAtOrAfter(end_sample), tag);
}

void VgmRecorder::RecordSpan(uint8_t reg, uint8_t value, uint64_t span_sample) {
  // A write on span sample r was made at least the time of r - 1 samples after the span began
  // (its sample began after the span's first did), and the span lasts at least that long: its
  // ticks reach at least as far, and the writes on samples before that tick are in the file.
  const uint64_t made_after_ns =
      span_sample == 0 ? 0
                       : platform::MulDivFloor(
                             span_sample - 1,
                             uint64_t{platform::opl2::kClocksPerSample} * platform::kNsPerSecond,
                             platform::opl2::kClockHz);
  Release(FirstSampleReaching(playback::CountAtRate(made_after_ns, kVgmTickRate)));
  Hold(reg, value, span_sample);
}

std::vector<uint8_t> VgmRecorder::FinishSpan(uint64_t length_ns,
                                             const std::optional<formats::Gd3Tag>& tag) {
  const uint64_t total_ticks = playback::CountAtRate(length_ns, kVgmTickRate);
  return Finish(FirstSampleReaching(total_ticks), total_ticks, tag);
}

}  // namespace host
