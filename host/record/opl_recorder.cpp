#include "host/record/opl_recorder.h"

#include <stdexcept>

#include "formats/vgm.h"
#include "formats/wav.h"
#include "host/record/vgm_recorder.h"
#include "platform/opl2/opl2_timing.h"
#include "playback/native_resampler.h"
#include "playback/session.h"

namespace host {

using platform::opl2::SampleAt;
using playback::CountAtRate;

namespace {

// A VGM image in memory, from a recorder that hands its data over as it comes.
class VgmImage {
 public:
  VgmImage() : bytes_(formats::VgmWriter::kHeaderBytes, 0) {}
  formats::ByteSink Data() {
    return [this](std::span<const uint8_t> data) {
      bytes_.insert(bytes_.end(), data.begin(), data.end());
    };
  }
  std::vector<uint8_t> With(const std::vector<uint8_t>& header) {
    std::copy(header.begin(), header.end(), bytes_.begin());
    return std::move(bytes_);
  }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace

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
  VgmImage image;
  VgmRecorder vgm(image.Data());
  for (const formats::SampleWrite& w : writes_) {
    if (w.sample >= end_sample) break;  // not heard in the run's own render either
    vgm.Record(w.reg, w.value, w.sample);
  }
  return image.With(vgm.FinishRun(end_sample, tag));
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
  // The writes made after the span's end are recorded too: they are left out here, as the span's
  // own writes are handed over only until its end.
  const uint64_t end =
      first + VgmRecorder::FirstSampleReaching(CountAtRate(length_ns, formats::kVgmTickRate));
  VgmImage image;
  VgmRecorder vgm(image.Data());
  for (const formats::SampleWrite& w : writes_) {
    if (w.sample >= end) break;
    vgm.RecordSpan(w.reg, w.value, w.sample <= first ? 0 : w.sample - first);
  }
  return image.With(vgm.FinishSpan(length_ns, tag));
}

}  // namespace host
