// The chip alone on p_b_poly.vgm (9 channels, every feature, 11 s): the VGM is parsed once,
// then each iteration renders the whole stream from power-on. Reports native samples per
// CPU-second (items_per_second). Argument: the largest block asked of Generate at once (0: the
// whole run between two writes; 64: a real-time audio callback's block). BM_Opl2ChipPolyChannels
// renders the same with each channel's output kept (the views' tap), in blocks of 64.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>

#include "formats/opl_render.h"
#include "formats/vgm.h"
#include "platform/opl2/opl2_chip.h"

namespace {

struct Stream {
  std::vector<formats::SampleWrite> writes;
  uint64_t total = 0;
};

bool LoadPoly(benchmark::State& state, Stream* stream) {
  const std::filesystem::path vgm = std::filesystem::path(KYRN_OPL2_REFERENCE_DIR) / "p_b_poly.vgm";
  if (!std::filesystem::exists(vgm)) {
    state.SkipWithError("p_b_poly.vgm not found next to the project");
    return false;
  }
  const formats::VgmStream parsed = formats::ReadVgmFile(vgm);
  for (const formats::VgmWrite& w : parsed.writes) {
    stream->writes.push_back(
        {formats::NativeSampleOfTick(w.tick, parsed.ym3812_clock), w.reg, w.value});
  }
  stream->total = formats::NativeSampleOfTick(parsed.total_ticks, parsed.ym3812_clock);
  return true;
}

// `channels` empty: the mix alone; else as long as `out`, for the channels' outputs.
void Render(const Stream& stream, uint64_t block, std::vector<int16_t>& out,
            std::vector<platform::Opl2ChannelSamples>& channels) {
  platform::Opl2Chip chip;
  uint64_t made = 0;
  auto generate_to = [&](uint64_t end) {
    while (made < end) {
      const uint64_t count = block == 0 ? end - made : std::min(block, end - made);
      if (channels.empty()) {
        chip.Generate(std::span(out).subspan(made, count));
      } else {
        chip.Generate(std::span(out).subspan(made, count),
                      std::span(channels).subspan(made, count));
      }
      made += count;
    }
  };
  for (const formats::SampleWrite& w : stream.writes) {
    generate_to(w.sample);
    chip.WriteRegister(w.reg, w.value);
  }
  generate_to(stream.total);
}

void RenderRepeatedly(benchmark::State& state, uint64_t block, bool tap) {
  Stream stream;
  if (!LoadPoly(state, &stream)) return;
  std::vector<int16_t> out(stream.total);
  std::vector<platform::Opl2ChannelSamples> channels(tap ? stream.total : 0);
  for (auto _ : state) {
    Render(stream, block, out, channels);
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(channels.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * stream.total));
  state.counters["samples"] = static_cast<double>(stream.total);
}

void BM_Opl2ChipPoly(benchmark::State& state) {
  RenderRepeatedly(state, static_cast<uint64_t>(state.range(0)), false);
}
BENCHMARK(BM_Opl2ChipPoly)->ArgName("block")->Arg(0)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_Opl2ChipPolyChannels(benchmark::State& state) {
  RenderRepeatedly(state, 64, true);
}
BENCHMARK(BM_Opl2ChipPolyChannels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
