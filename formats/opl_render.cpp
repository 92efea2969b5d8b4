/*
 * Turns timed register writes into 16-bit samples. Writes gather in a batch; a full batch is
 * queued on the chip, which then renders block by block into the sink up to the batch's last
 * write. The VGM functions convert ticks to native samples and feed this same path. Finish must
 * follow the last write, or the tail is missing.
 */
#include "formats/opl_render.h"

#include <algorithm>

namespace formats {
namespace {

// Writes queued on the chip at once, and samples handed on at once: small enough to stay in
// the cache, large enough that the calls cost nothing.
constexpr size_t kWritesPerBatch = 4'096;
constexpr size_t kSamplesPerBlock = 16'384;

}  // namespace

OplStreamRender::OplStreamRender(uint64_t total_samples, SampleSink sink)
    : total_samples_(total_samples), sink_(std::move(sink)), block_(kSamplesPerBlock) {
  pending_.reserve(kWritesPerBatch);
}

void OplStreamRender::Write(const SampleWrite& write) {
  // Dropping these also keeps Flush, which renders up to the last held write, from passing the
  // end.
  if (write.sample >= total_samples_) return;  // never heard
  pending_.push_back(write);
  if (pending_.size() == kWritesPerBatch) Flush();
}

void OplStreamRender::Flush() {
  if (pending_.empty()) return;
  chip_.Queue(pending_);
  const uint64_t last = pending_.back().sample;
  pending_.clear();
  RenderUpTo(last);  // the writes at `last` land before that sample, in the next render
}

void OplStreamRender::Finish() {
  Flush();
  RenderUpTo(total_samples_);
}

void OplStreamRender::RenderUpTo(uint64_t sample) {
  while (chip_.Position() < sample) {
    // From position 0 to sample 40,000 the runs are 16,384, 16,384 and 7,232.
    const size_t run =
        static_cast<size_t>(std::min<uint64_t>(block_.size(), sample - chip_.Position()));
    // The next run overwrites this block, so a sink that keeps samples must copy them.
    const std::span<int16_t> out = std::span(block_).first(run);
    chip_.Render(out);
    sink_(out);
  }
}

std::vector<int16_t> RenderOplWrites(std::span<const SampleWrite> writes, uint64_t total_samples) {
  std::vector<int16_t> out;
  out.reserve(total_samples);
  OplStreamRender render(total_samples, [&out](std::span<const int16_t> samples) {
    out.insert(out.end(), samples.begin(), samples.end());
  });
  for (const SampleWrite& w : writes) render.Write(w);
  render.Finish();
  return out;
}

uint64_t VgmNativeSamples(const VgmSummary& summary) {
  return NativeSampleOfTick(summary.total_ticks, summary.ym3812_clock);
}

std::vector<int16_t> RenderVgm(const VgmStream& stream) {
  std::vector<SampleWrite> writes;
  writes.reserve(stream.writes.size());
  for (const VgmWrite& w : stream.writes) {
    // At a clock of 3,579,545, tick 44,100 lands on sample 49,715.
    writes.push_back({NativeSampleOfTick(w.tick, stream.ym3812_clock), w.reg, w.value});
  }
  return RenderOplWrites(writes, NativeSampleOfTick(stream.total_ticks, stream.ym3812_clock));
}

void RenderVgm(const VgmInput& input, const VgmSummary& summary, const SampleSink& sink) {
  OplStreamRender render(VgmNativeSamples(summary), sink);
  const uint32_t clock = summary.ym3812_clock;
  input.Read([&](const VgmWrite& w) {
    render.Write({NativeSampleOfTick(w.tick, clock), w.reg, w.value});
  });
  // Skipped if Read throws; the sink may already hold earlier blocks.
  render.Finish();
}

}  // namespace formats
