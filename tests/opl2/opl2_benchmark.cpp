// The chip alone on p_b_poly.vgm (9 channels, every feature, 11 s): the VGM is parsed once,
// then each iteration renders the whole stream from power-on, in blocks between writes.
// Reports native samples per CPU-second (items_per_second).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/opl2/opl2_chip.h"
#include "tools/audio/opl_render.h"
#include "tools/audio/vgm.h"

namespace {

void BM_Opl2ChipPoly(benchmark::State& state) {
  const std::filesystem::path vgm = std::filesystem::path(KYRN_OPL2_REFERENCE_DIR) / "p_b_poly.vgm";
  if (!std::filesystem::exists(vgm)) {
    state.SkipWithError("p_b_poly.vgm not found next to the project");
    return;
  }
  const audio::VgmStream stream = audio::ReadVgmFile(vgm);
  std::vector<audio::SampleWrite> writes;
  for (const audio::VgmWrite& w : stream.writes) {
    writes.push_back({audio::NativeSampleOfTick(w.tick, stream.ym3812_clock), w.reg, w.value});
  }
  const uint64_t total = audio::NativeSampleOfTick(stream.total_ticks, stream.ym3812_clock);
  std::vector<int16_t> out(total);

  for (auto _ : state) {
    platform::Opl2Chip chip;
    uint64_t made = 0;
    for (const audio::SampleWrite& w : writes) {
      if (w.sample > made) {
        chip.Generate(std::span(out).subspan(made, w.sample - made));
        made = w.sample;
      }
      chip.WriteRegister(w.reg, w.value);
    }
    chip.Generate(std::span(out).subspan(made));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * total));
  state.counters["samples"] = static_cast<double>(total);
}
BENCHMARK(BM_Opl2ChipPoly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
