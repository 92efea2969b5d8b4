/*
 * Renders chip writes to WAV samples in steps short enough to share the browser's thread.
 * RenderWavInSlices asks Slices::Between before each step; that call yields when the slice is used
 * up and reports a stop, which ends the render.
 */
#include "web/sliced_render.h"

#include <emscripten.h>

#include <algorithm>

#include "formats/wav.h"
#include "web/page_input.h"
#include "web/page_pace.h"
#include "web/wav_image.h"

namespace web {
namespace {

constexpr double kSliceMs = 40;
constexpr uint64_t kSamplesPerStep = formats::kNativeRateHeaderHz;

EM_JS(void, PageProgress, (const char* line), { Module.kyrnHost.progress(UTF8ToString(line)); });

}  // namespace

void ShowProgress(const std::string& line) {
  PageProgress(line.c_str());
}

bool Slices::Between() {
  const double now = PagePace::PageNowMs();
  // A negative start marks the first call, which begins the first slice.
  if (slice_began_ms_ < 0) slice_began_ms_ = now;
  if (stopped_ || now - slice_began_ms_ < kSliceMs) return stopped_;
  ShowProgress(progress_());
  YieldToBrowser();
  TakePageInput(nullptr, &stopped_);
  // Read afresh, so time spent in the browser does not count against the next slice.
  slice_began_ms_ = PagePace::PageNowMs();
  return stopped_;
}

bool RenderWavInSlices(std::span<const platform::SampleWrite> writes, uint64_t first,
                       uint64_t count, Slices& slices, uint64_t& rendered,
                       std::vector<uint8_t>& image) {
  platform::TimedChip chip;
  chip.Queue(writes);
  std::vector<int16_t> samples(static_cast<size_t>(std::min(kSamplesPerStep, first + count)));
  // The samples before the tune's start are made too, so that the chip's state at the first one
  // kept is the state it had there.
  rendered = 0;
  while (chip.Position() < first + count) {
    if (slices.Between()) {
      // clear() alone would keep the capacity; shrink_to_fit asks for the memory back.
      image.clear();
      image.shrink_to_fit();
      return false;
    }
    const bool kept = chip.Position() >= first;
    // No step crosses `first`: if it lies one and a half steps in, the second step is cut to half,
    // and keeping starts exactly there.
    const uint64_t end = kept ? first + count : first;
    const auto part = std::span(samples).first(
        static_cast<size_t>(std::min<uint64_t>(samples.size(), end - chip.Position())));
    chip.Render(part);
    if (kept) {
      AppendWavSamples(image, part);
      rendered += part.size();
    }
  }
  return true;
}

}  // namespace web
