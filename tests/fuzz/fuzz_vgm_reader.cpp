// The VGM reader over arbitrary bytes: it either throws VgmError or gives a stream that, written
// again with BuildVgm and read back, gives the same writes, ticks and clock.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "formats/vgm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  formats::VgmStream stream;
  try {
    stream = formats::ParseVgm(std::span<const uint8_t>(data, size));
  } catch (const formats::VgmError&) {
    return 0;
  }
  if (stream.total_ticks > (uint64_t{1} << 32)) return 0;  // BuildVgm would write gigabytes
  const auto again =
      formats::ParseVgm(formats::BuildVgm(stream.writes, stream.total_ticks, stream.ym3812_clock));
  bool same = again.total_ticks == stream.total_ticks &&
              again.ym3812_clock == stream.ym3812_clock &&
              again.writes.size() == stream.writes.size();
  for (size_t i = 0; same && i < stream.writes.size(); ++i) {
    same = again.writes[i].tick == stream.writes[i].tick &&
           again.writes[i].reg == stream.writes[i].reg &&
           again.writes[i].value == stream.writes[i].value;
  }
  if (!same) {
    std::fprintf(stderr, "a VGM stream changed in a write-and-read round trip\n");
    std::abort();
  }
  return 0;
}
