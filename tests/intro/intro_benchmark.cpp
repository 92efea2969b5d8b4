// One frame's work of the intro (project, plot, compose with both 64,000-byte copies, erase,
// move) at the full-width and orbit sizes and through the zoom's sizes, with the retrace wait
// answered at once, against a plain 128,000-byte copy (the floor) and the 14.27 ms refresh of
// mode 0x13.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "intro/intro.h"
#include "tests/support/null_pc.h"

namespace {

constexpr double kRefreshSeconds = 0.01427;  // 70.09 Hz

// A PC with memory and little else: the retrace bit flips on every read, so each retrace wait
// costs two port reads and no time; the heap hands out host blocks.
class BenchPc final : public test_support::NullPc {
 public:
  uint8_t In(uint16_t port) override {
    if (port != 0x3DA) return 0;
    in_retrace_ = !in_retrace_;
    return in_retrace_ ? 0x08 : 0x00;
  }
  uint8_t* GetMem(uint32_t size) override {
    blocks_.push_back(std::make_unique<uint8_t[]>(size));
    return blocks_.back().get();
  }
  uint32_t MaxAvail() override { return platform::kMaxHeapBlock; }
  uint16_t Random(uint16_t range) override {
    seed_ = seed_ * 1103515245u + 12345u;
    return range == 0 ? 0 : static_cast<uint16_t>((seed_ >> 16) % range);
  }

 private:
  std::vector<std::unique_ptr<uint8_t[]>> blocks_;
  bool in_retrace_ = false;
  uint32_t seed_ = 1996;
};

struct LogoPlace {
  uint16_t width, height, left, top;
};

// The frame's work with the logo at each place in turn, over and over.
void FrameAt(benchmark::State& state, const std::vector<LogoPlace>& places) {
  BenchPc pc;
  intro::Intro program(pc);
  program.AllocateScreenBuffers();
  program.InitStars();
  size_t next = 0;
  for (auto _ : state) {
    const LogoPlace& place = places[next];
    next = (next + 1) % places.size();
    program.ProjectStars();
    program.PlotStars();
    program.ComposeFrame(place.width, place.height, place.left, place.top);
    program.EraseStars();
    program.MoveStars();
    benchmark::ClobberMemory();
  }
}

void BM_FrameFullWidth(benchmark::State& state) {
  FrameAt(state, {{319, 106, 0, 45}});
}
void BM_FrameOrbit(benchmark::State& state) {
  FrameAt(state, {{150, 50, 125, 80}});
}
// The zoom's sizes, 0 x 0 to 316 x 105 as the driver passes them: a new size every frame.
void BM_FrameZooming(benchmark::State& state) {
  std::vector<LogoPlace> places;
  for (uint16_t width = 0; width < 319; width = static_cast<uint16_t>(width + 4)) {
    places.push_back(
        {width, static_cast<uint16_t>(width / 3), static_cast<uint16_t>((320 - width) / 2), 45});
  }
  FrameAt(state, places);
}

void BM_Copy128000(benchmark::State& state) {
  std::vector<uint8_t> from(128'000, 1), to(128'000, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_FrameFullWidth);
BENCHMARK(BM_FrameOrbit);
BENCHMARK(BM_FrameZooming);
BENCHMARK(BM_Copy128000);

// Keeps each benchmark's real time per iteration to print the ratios at the end: the frame's work
// against the copy floor and against one refresh.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        seconds_[run.benchmark_name()] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    const auto floor = seconds_.find("BM_Copy128000");
    if (floor == seconds_.end()) return;
    for (const char* name : {"BM_FrameFullWidth", "BM_FrameOrbit", "BM_FrameZooming"}) {
      const auto frame = seconds_.find(name);
      if (frame == seconds_.end()) continue;
      std::printf("%-18s %8.1f us  %6.2f x the 128,000-byte copy  %6.4f of a 14.27 ms refresh\n",
                  name, frame->second * 1e6, frame->second / floor->second,
                  frame->second / kRefreshSeconds);
    }
    std::printf("%-18s %8.1f us  (the floor)                 %6.4f of a 14.27 ms refresh\n",
                "BM_Copy128000", floor->second * 1e6, floor->second / kRefreshSeconds);
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
