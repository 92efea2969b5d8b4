// The chip alone on p_b_poly.vgm (9 channels, every feature, 11 s): the VGM is parsed once,
// then each iteration renders the whole stream from power-on. Reports native samples per
// CPU-second (items_per_second). Argument: the largest block asked of Generate at once (0: the
// whole run between two writes; 64: a real-time audio callback's block).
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

void Render(const Stream& stream, uint64_t block, std::vector<int16_t>& out) {
  platform::Opl2Chip chip;
  uint64_t made = 0;
  auto generate_to = [&](uint64_t end) {
    while (made < end) {
      const uint64_t count = block == 0 ? end - made : std::min(block, end - made);
      chip.Generate(std::span(out).subspan(made, count));
      made += count;
    }
  };
  for (const formats::SampleWrite& w : stream.writes) {
    generate_to(w.sample);
    chip.WriteRegister(w.reg, w.value);
  }
  generate_to(stream.total);
}

void BM_Opl2ChipPoly(benchmark::State& state) {
  Stream stream;
  if (!LoadPoly(state, &stream)) return;
  std::vector<int16_t> out(stream.total);
  for (auto _ : state) {
    Render(stream, static_cast<uint64_t>(state.range(0)), out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * stream.total));
  state.counters["samples"] = static_cast<double>(stream.total);
}
BENCHMARK(BM_Opl2ChipPoly)->ArgName("block")->Arg(0)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
