#include "host/record/opl_recorder.h"

#include <stdexcept>

#include "formats/vgm.h"
#include "formats/wav.h"
#include "platform/opl2/opl2_timing.h"
#include "playback/native_resampler.h"

namespace host {

using formats::kVgmTickRate;
using formats::kYm3812Clock;
using formats::SampleWrite;
using formats::VgmWrite;
using platform::opl2::SampleAt;
namespace {

constexpr uint64_t kTicksTimesClockPerSample =
    uint64_t{platform::opl2::kClocksPerSample} * kVgmTickRate;
constexpr uint64_t kNsPerSecond = 1'000'000'000;

// round(length_ns x rate / 10^9), without overflow for any length up to 2^64 ns.
uint64_t CountAtRate(uint64_t length_ns, uint64_t rate) {
  return length_ns / kNsPerSecond * rate +
         ((length_ns % kNsPerSecond) * rate + kNsPerSecond / 2) / kNsPerSecond;
}

}  // namespace

uint64_t OplRecorder::FirstTickAtOrAfter(uint64_t native_sample) {
  // ceil(s x 72 x 44,100 / clock): the tick's native position floor(k x clock / (72 x 44,100))
  // is then s, or s + 1 where no tick falls inside sample s (ticks are 1.13 samples apart).
  const uint64_t whole = native_sample / kYm3812Clock;
  const uint64_t rest = native_sample % kYm3812Clock;
  return whole * kTicksTimesClockPerSample +
         (rest * kTicksTimesClockPerSample + kYm3812Clock - 1) / kYm3812Clock;
}

void OplRecorder::Record(uint8_t reg, uint8_t value, uint64_t time_ns) {
  RecordAtSample(reg, value, SampleAt(time_ns));
}

void OplRecorder::RecordAtSample(uint8_t reg, uint8_t value, uint64_t sample) {
  if (!writes_.empty() && sample < writes_.back().sample) {
    throw std::invalid_argument("OplRecorder: write times must not decrease");
  }
  writes_.push_back({sample, reg, value});
}

std::vector<int16_t> OplRecorder::Render(uint64_t end_ns) const {
  return formats::RenderOplWrites(writes_, SampleAt(end_ns));
}

void OplRecorder::WriteWav(const std::filesystem::path& path, uint64_t end_ns,
                           uint32_t rate_hz) const {
  if (rate_hz == 0) {
    formats::WriteWav(path, Render(end_ns));
  } else {
    formats::WriteWav(path, playback::ResampleNative(Render(end_ns), rate_hz), rate_hz);
  }
}

std::vector<uint8_t> OplRecorder::BuildVgmImage(uint64_t end_ns,
                                                const std::optional<formats::Gd3Tag>& tag) const {
  const uint64_t end_sample = SampleAt(end_ns);
  std::vector<VgmWrite> vgm_writes;
  vgm_writes.reserve(writes_.size());
  for (const SampleWrite& w : writes_) {
    if (w.sample >= end_sample) break;  // not heard in the run's own render either
    vgm_writes.push_back({FirstTickAtOrAfter(w.sample), w.reg, w.value});
  }
  return formats::BuildVgm(vgm_writes, FirstTickAtOrAfter(end_sample), kYm3812Clock, tag);
}

void OplRecorder::WriteVgm(const std::filesystem::path& path, uint64_t end_ns,
                           const std::optional<formats::Gd3Tag>& tag) const {
  formats::WriteBytes(path, formats::VgmFileBytes(path, BuildVgmImage(end_ns, tag)));
}

std::vector<int16_t> OplRecorder::RenderSpan(uint64_t start_ns, uint64_t length_ns,
                                             uint32_t rate_hz) const {
  const uint64_t first = SampleAt(start_ns);
  const uint64_t wanted =
      CountAtRate(length_ns, rate_hz != 0 ? rate_hz : formats::kNativeRateHeaderHz);
  // For a resampled output, a little more than the span: the converter's own delay is taken from
  // the end, and the output cut to its length.
  constexpr uint64_t kResamplerMargin = 256;
  const uint64_t native_count =
      rate_hz == 0 ? wanted
                   : CountAtRate(length_ns, formats::kNativeRateHeaderHz) + kResamplerMargin;
  std::vector<int16_t> native = formats::RenderOplWrites(writes_, first + native_count);
  native.erase(native.begin(), native.begin() + static_cast<std::ptrdiff_t>(first));
  if (rate_hz == 0) return native;
  std::vector<int16_t> resampled = playback::ResampleNative(native, rate_hz);
  resampled.resize(wanted, resampled.empty() ? 0 : resampled.back());
  return resampled;
}

std::vector<uint8_t> OplRecorder::VgmImageOfSpan(uint64_t start_ns, uint64_t length_ns,
                                                 const std::optional<formats::Gd3Tag>& tag) const {
  const uint64_t first = SampleAt(start_ns);
  const uint64_t total_ticks = CountAtRate(length_ns, kVgmTickRate);
  std::vector<VgmWrite> vgm_writes;
  vgm_writes.reserve(writes_.size());
  for (const SampleWrite& w : writes_) {
    const uint64_t tick = w.sample <= first ? 0 : FirstTickAtOrAfter(w.sample - first);
    if (tick >= total_ticks) break;
    vgm_writes.push_back({tick, w.reg, w.value});
  }
  return formats::BuildVgm(vgm_writes, total_ticks, kYm3812Clock, tag);
}

}  // namespace host
