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
// SampleAt(end) samples long. The VGM's waits count 44,100 Hz ticks: each write goes at the
// first tick whose native position is not before the write's own, so that it renders back
// with `oplrender` at the same sample or one later.
// Output files are written to a temporary name and renamed when complete.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "formats/opl_render.h"
#include "formats/vgm.h"

namespace host {

class OplRecorder {
 public:
  // Native samples to the first 44,100 Hz tick at or after them; exact integer arithmetic over
  // the whole uint64 range.
  static uint64_t FirstTickAtOrAfter(uint64_t native_sample);

  // One write as the program made it. Times must not decrease.
  void Record(uint8_t reg, uint8_t value, uint64_t time_ns);
  size_t WriteCount() const { return writes_.size(); }
  const std::vector<formats::SampleWrite>& Writes() const { return writes_; }

  // The music from power-on up to `end_ns`, at the native rate. Later writes are not heard.
  std::vector<int16_t> Render(uint64_t end_ns) const;

  // WAV, 16-bit mono: at the native rate (header 49,716 Hz) when rate_hz is 0, else resampled.
  // Throws AudioError (formats/wav.h) when the file cannot be written.
  void WriteWav(const std::filesystem::path& path, uint64_t end_ns, uint32_t rate_hz = 0) const;
  // VGM 1.51 with the YM3812 clock 3,579,545 Hz. Throws AudioError.
  void WriteVgm(const std::filesystem::path& path, uint64_t end_ns) const;
  // The VGM image itself, as WriteVgm writes it.
  std::vector<uint8_t> BuildVgmImage(uint64_t end_ns) const;

 private:
  std::vector<formats::SampleWrite> writes_;
};

}  // namespace host
