// VgmRecorder: the register writes of a run, placed on native samples, made into a VGM file's
// bytes as they come (formats::VgmWriter), so that memory stays the same for any length.
//
// The VGM's waits count 44,100 Hz ticks: each write goes at the first tick whose native position
// is not before the write's own sample, so that it renders back with `oplrender` at the same
// sample or one later. Which writes belong in the file depends on where the run ends, known only
// at the end: a write is held until the run is known to go on past it (a few samples later), then
// handed on.
//
// Two cuts, as the two kinds of recording have always been cut:
//   - a whole run from power-on (the capture's opl.vgm): the writes before the run's last
//     native sample, FirstTickAtOrAfter(end) ticks long;
//   - a span of a run (tuneplay's VGM: a tune from its start, for a given length): the writes
//     counted from the span's first sample (those before it at tick 0), the file round(length x
//     44,100) ticks long, the writes at or past its last tick left out.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "formats/sample_sink.h"
#include "formats/vgm.h"
#include "platform/opl2/timed_chip.h"

namespace host {

class VgmRecorder {
 public:
  // Native samples to the first 44,100 Hz tick at or after them; exact integer arithmetic over
  // the whole uint64 range.
  static uint64_t FirstTickAtOrAfter(uint64_t native_sample);
  // The first native sample whose FirstTickAtOrAfter is `tick` or later.
  static uint64_t FirstSampleReaching(uint64_t tick);

  // Everything after the VGM header goes to `data`; the Finish calls give the header.
  explicit VgmRecorder(formats::ByteSink data);

  // A whole run: each write as the run makes it, on the native sample it lands before (samples
  // must not decrease: std::invalid_argument).
  void Record(uint8_t reg, uint8_t value, uint64_t sample);
  // The run has ended in native sample `end_sample` (the last it makes is the one before).
  std::vector<uint8_t> FinishRun(uint64_t end_sample,
                                 const std::optional<formats::Gd3Tag>& tag = std::nullopt);

  // A span: each write made before the span's end, on its native sample counted from the span's
  // first (0 for those before it).
  void RecordSpan(uint8_t reg, uint8_t value, uint64_t span_sample);
  // The span has ended, `length_ns` long.
  std::vector<uint8_t> FinishSpan(uint64_t length_ns,
                                  const std::optional<formats::Gd3Tag>& tag = std::nullopt);

 private:
  void Hold(uint8_t reg, uint8_t value, uint64_t sample);
  // Hands on the held writes before `sample`: they are in the file whatever the end.
  void Release(uint64_t sample);
  std::vector<uint8_t> Finish(uint64_t end_sample, uint64_t total_ticks,
                              const std::optional<formats::Gd3Tag>& tag);

  formats::VgmWriter writer_;
  std::deque<platform::SampleWrite> held_;
  uint64_t last_sample_ = 0;
};

}  // namespace host
