// OplRecorder: the music of a run, timed by the emulated clock.
//
// Feed it every register write that reaches the OPL2 chip with its emulated time; at the end
// it renders the music with our YM3812 at the native rate (clock / 72, 49,715.9 Hz) and writes
// it as WAV and/or VGM. It does not know the machine; wire it up like this:
//
//   host::OplRecorder recorder;
//   machine.OnOplWrite([&](uint8_t reg, uint8_t value, platform::EmuTime t) {
//     recorder.Record(reg, value, t);
//   });
//   ... run ...
//   recorder.WriteWav("audio.wav", machine.Now());     // 16-bit mono, native rate
//   recorder.WriteWav("audio.wav", machine.Now(), 44'100);  // or resampled
//   recorder.WriteVgm("opl.vgm", machine.Now());
//
// Timing: a write at t ns lands before native sample platform::opl2::SampleAt(t) =
// floor(t x 3,579,545 / (72 x 10^9)), the rule live audio follows too; the output is
// SampleAt(end) samples long. The VGM's waits count 44,100 Hz ticks, as VgmRecorder places
// them (host/record/vgm_recorder.h, which makes the same file as the writes come, without holding
// them). Output files are written to a temporary name and renamed when complete.
//
// A span of the run (a tune from its start, for a given length) is rendered on its own with
// RenderSpan and VgmImageOfSpan: the writes before the span set the chip up (and land on the
// span's first sample or tick), and the output is exactly the span's length at its rate.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "formats/opl_render.h"
#include "formats/vgm.h"

namespace host {

class OplRecorder {
 public:
  // One write as the program made it. Times must not decrease.
  void Record(uint8_t reg, uint8_t value, uint64_t time_ns);
  // The same, placed on its native sample already. Samples must not decrease.
  void RecordAtSample(uint8_t reg, uint8_t value, uint64_t sample);
  size_t WriteCount() const { return writes_.size(); }
  const std::vector<formats::SampleWrite>& Writes() const { return writes_; }

  // The music from power-on up to `end_ns`, at the native rate. Later writes are not heard.
  std::vector<int16_t> Render(uint64_t end_ns) const;

  // WAV, 16-bit mono: at the native rate (header 49,716 Hz) when rate_hz is 0, else resampled.
  // Throws AudioError (formats/wav.h) when the file cannot be written.
  void WriteWav(const std::filesystem::path& path, uint64_t end_ns, uint32_t rate_hz = 0) const;
  // VGM 1.51 with the YM3812 clock 3,579,545 Hz, with the tag when given; compressed when the
  // path ends in ".vgz". Throws AudioError.
  void WriteVgm(const std::filesystem::path& path, uint64_t end_ns,
                const std::optional<formats::Gd3Tag>& tag = std::nullopt) const;
  // The VGM image itself, as WriteVgm writes it before any compression.
  std::vector<uint8_t> BuildVgmImage(
      uint64_t end_ns, const std::optional<formats::Gd3Tag>& tag = std::nullopt) const;

  // The music from `start_ns` for `length_ns`: round(length x rate) samples at `rate_hz`, or at
  // the native rate when it is 0 (counted at the WAV header's 49,716 Hz, so that the file lasts
  // the length by its header). Only the writes recorded are heard, however far the span reaches.
  std::vector<int16_t> RenderSpan(uint64_t start_ns, uint64_t length_ns, uint32_t rate_hz) const;
  // The same span as a VGM image: round(length x 44,100) ticks long, the writes before the start
  // at tick 0.
  std::vector<uint8_t> VgmImageOfSpan(uint64_t start_ns, uint64_t length_ns,
                                      const std::optional<formats::Gd3Tag>& tag) const;

 private:
  std::vector<formats::SampleWrite> writes_;
};

}  // namespace host
