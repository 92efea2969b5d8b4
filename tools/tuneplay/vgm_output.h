// tuneplay's --vgm: the span's chip writes as VGM 1.51, written as they come so that memory stays
// the same for any length (host::VgmRecorder). The header holds the file's length and the tag's
// place, known only once the span has ended:
//   - a file that is not compressed (a new path, a regular file, a symlink to either) is written
//     with room for the header, which is put over it at the end (formats::LateHeaderOutput);
//   - a .vgz, standard output, a FIFO or a device cannot be gone back over: the header must come
//     first, and is made by a first run of the same span (the machine alone, fast: the run is
//     the same on the virtual clock, write for write), its writes counted and dropped
//     (VgmHeaderOf). That run also finds the span's length for the WAV.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/gzip.h"
#include "formats/late_header_output.h"
#include "formats/safe_output.h"
#include "formats/vgm.h"
#include "host/record/vgm_recorder.h"

namespace tuneplay {

// Whether the VGM at `path` needs its header before anything else: a .vgz, or a stream written in
// place.
bool VgmHeaderComesFirst(const std::string& path);

// The header of a span's VGM from a run's writes as they come, without the file.
class VgmHeaderOf {
 public:
  VgmHeaderOf() : writes_([](std::span<const uint8_t>) {}) {}
  void RecordSpan(uint8_t reg, uint8_t value, uint64_t span_sample) {
    writes_.RecordSpan(reg, value, span_sample);
  }
  std::vector<uint8_t> Finish(uint64_t length_ns, const formats::Gd3Tag& tag) {
    return writes_.FinishSpan(length_ns, tag);
  }

 private:
  host::VgmRecorder writes_;
};

class VgmOutput {
 public:
  VgmOutput();
  // Before the run, so that a path that cannot be written ends it before anything plays. False,
  // with a one-line reason.
  bool Open(const std::string& path, std::string& error);
  // The tune has started: the header first, when it must come first (VgmHeaderComesFirst; the
  // first run's, VgmHeaderOf).
  void Begin(const std::optional<std::vector<uint8_t>>& header_first);
  // Each write of the span, as Session::OnChipWrite hands it over.
  void RecordSpan(uint8_t reg, uint8_t value, uint64_t span_sample) {
    writes_.RecordSpan(reg, value, span_sample);
  }
  // The span has ended, `length_ns` long: the rest, and the header. False, with a reason.
  bool Finish(uint64_t length_ns, const formats::Gd3Tag& tag, std::string& error);

  // For CommitTogether once Finish has succeeded.
  formats::SafeOutput& output() { return header_first_ ? direct_ : late_.output(); }

 private:
  void Put(std::span<const uint8_t> bytes);

  bool header_first_ = false;
  formats::SafeOutput direct_;               // a header-first stream
  std::optional<formats::GzipWriter> gzip_;  // ... compressed on its way there
  formats::LateHeaderOutput late_;           // a file, its header put in at the end
  std::vector<uint8_t> begun_;               // the header written first
  host::VgmRecorder writes_;
};

}  // namespace tuneplay
