#include "host/record/capture_music.h"

#include "formats/wav.h"
#include "platform/opl2/opl2_timing.h"

namespace host {

namespace {

// The room left at the start of audio.wav: RIFF's header (RF64's is longer, for a run past 12
// hours, and moves the samples up when it is put in).
const size_t kWavRoom = formats::WavHeader(0, formats::kNativeRateHeaderHz).size();

}  // namespace

CaptureMusic::CaptureMusic()
    : vgm_writes_([this](std::span<const uint8_t> data) { vgm_.Write(data); }) {}

bool CaptureMusic::Open(const std::filesystem::path& folder, std::string& error) {
  return wav_.Open(folder / "audio.wav", kWavRoom, error) &&
         vgm_.Open(folder / "opl.vgm", formats::VgmWriter::kHeaderBytes, error);
}

void CaptureMusic::Record(uint8_t reg, uint8_t value, platform::EmuTime time) {
  chip_.Record(reg, value, time);
  vgm_writes_.Record(reg, value, platform::opl2::SampleAt(time));
}

void CaptureMusic::RenderUpTo(platform::EmuTime time) {
  const std::span<const int16_t> samples = chip_.RenderUpTo(time);
  wav_.Write(formats::RawImage(samples));
  samples_ += samples.size();
}

bool CaptureMusic::Finish(platform::EmuTime end, const std::optional<formats::Gd3Tag>& tag,
                          std::string& error) {
  RenderUpTo(end);
  const std::vector<uint8_t> vgm_header = vgm_writes_.FinishRun(platform::opl2::SampleAt(end), tag);
  return wav_.Finish(formats::WavHeader(samples_, formats::kNativeRateHeaderHz), error) &&
         wav_.output().Commit(error) && vgm_.Finish(vgm_header, error) &&
         vgm_.output().Commit(error);
}

}  // namespace host
