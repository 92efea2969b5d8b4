// What drawing the intro's picture costs the program's thread, over the intro's own frames from
// its first 20 s (the zoom, the shrink, the orbit):
// - the CPU-scaled window, for one refresh: the changed tiles between two frames, the changed
//   pixels in the window's colours, and the sharp scaling of those pixels into the window's
//   image. Pairs of consecutive refreshes taken evenly over the 20 s, 5 MB in all, to stay in
//   the processor's last cache as the live program's two frames do. Each case also reports the
//   target pixels written per refresh, to tell a cheaper scaler from less scaling.
// - the terminal, for one of its frames (every other refresh, in order): the changed tiles, the
//   cells they cover, their colours and glyphs, and the bytes that bring the terminal there, at
//   the size of a 160 x 50 terminal in 24-bit colour. It also reports the bytes per frame.
// The "Paced" cases sleep between refreshes (untimed) as the live program's thread does between
// its frames. What the other processes run meanwhile takes the caches, above all the lines of
// the window's image, so the same work costs the live thread several times what it costs back to
// back; those cases say what a live refresh pays.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "host/frame_store.h"
#include "host/picture_layout.h"
#include "host/terminal/terminal_picture.h"
#include "host/window/sharp_scaler.h"
#include "platform/vga_timing.h"
#include "tests/intro/intro_runner.h"

namespace {

constexpr uint64_t kRefreshes = 1'400;  // 20 s at 70.09 Hz
constexpr size_t kPairs = 40;
// One refresh of the emulated VGA (14.27 ms), the live program thread's sleep between frames.
const std::chrono::nanoseconds kRefreshPeriod(platform::VgaTiming::RetraceStart(2) -
                                              platform::VgaTiming::RetraceStart(1));
// A paced case sleeps a refresh or two for each one it measures, so it measures fewer.
constexpr int kPacedIterations = 210;

// Between two timed refreshes: the thread sleeps `pause` (nothing, back to back) off the clock.
void PauseBetween(benchmark::State& state, std::chrono::nanoseconds pause) {
  if (pause.count() == 0) return;
  state.PauseTiming();
  std::this_thread::sleep_for(pause);
  state.ResumeTiming();
}

const intro_test::RunResult& IntroRun() {
  static const intro_test::RunResult run = [] {
    intro_test::RunSetup setup;
    setup.stop_after = kRefreshes;
    return intro_test::RunIntro(setup);
  }();
  return run;
}

host::Frame FrameAt(const intro_test::RunResult& run, size_t index) {
  host::Frame frame;
  frame.refresh = index + 1;
  frame.video_mode = host::kGraphicsMode;
  std::copy(run.refreshes[index].frame.begin(), run.refreshes[index].frame.end(),
            frame.pixels.begin());
  frame.dac = run.refreshes[index].dac;
  return frame;
}

struct FramePair {
  host::Frame before;
  host::Frame after;
};

const std::vector<FramePair>& IntroFramePairs() {
  static const std::vector<FramePair> pairs = [] {
    const intro_test::RunResult& run = IntroRun();
    std::vector<FramePair> taken;
    const size_t step = (run.refreshes.size() - 1) / kPairs;
    for (size_t i = 0; i + 1 < run.refreshes.size() && taken.size() < kPairs; i += step) {
      taken.push_back({FrameAt(run, i), FrameAt(run, i + 1)});
    }
    return taken;
  }();
  return pairs;
}

// The window's picture at `width` x `height` (the default window is 960 x 720), brought from one
// frame to the next by scaling only what changed.
void DrawRefreshes(benchmark::State& state, int width, int height,
                   std::chrono::nanoseconds pause = {}) {
  const std::vector<FramePair>& pairs = IntroFramePairs();
  host::SharpScaler scaler;
  scaler.Configure(host::kPictureColumns, host::kPictureRows, width, height);
  std::vector<uint32_t> image(static_cast<size_t>(width) * height);
  std::vector<uint32_t> picture(host::kPictureColumns * host::kPictureRows);
  std::array<uint32_t, 256> colours{};
  size_t next = 0;
  uint64_t written = 0;
  for (auto _ : state) {
    PauseBetween(state, pause);
    const host::Frame& before = pairs[next].before;
    const host::Frame& after = pairs[next].after;
    next = (next + 1) % pairs.size();
    const std::vector<host::Rect> changed = host::ChangedTiles::Between(before, after).PixelRects();
    for (int entry = 0; entry < 256; ++entry)
      colours[entry] = after.Rgb(static_cast<uint8_t>(entry));
    host::ColourPixels(after, colours, changed, picture.data());
    for (const host::Rect& rect : changed) {
      const host::Rect part = scaler.ScaleRegion(picture.data(), image.data(), width * 4, rect);
      written += static_cast<uint64_t>(part.width) * part.height;
    }
    benchmark::ClobberMemory();
  }
  state.counters["pixels_written"] =
      benchmark::Counter(static_cast<double>(written) / static_cast<double>(state.iterations()));
}

// The changed tiles alone, the part that does not grow with the window.
void BM_ChangedTiles(benchmark::State& state) {
  const std::vector<FramePair>& pairs = IntroFramePairs();
  size_t next = 0;
  for (auto _ : state) {
    const std::vector<host::Rect> changed =
        host::ChangedTiles::Between(pairs[next].before, pairs[next].after).PixelRects();
    benchmark::DoNotOptimize(changed.data());
    next = (next + 1) % pairs.size();
  }
}

void BM_WindowDrawScale3(benchmark::State& state) {
  DrawRefreshes(state, 960, 720);
}
void BM_WindowDrawScale3Paced(benchmark::State& state) {
  DrawRefreshes(state, 960, 720, kRefreshPeriod);
}
void BM_WindowDrawScale1(benchmark::State& state) {
  DrawRefreshes(state, 320, 240);
}
void BM_WindowDrawFullscreen1080(benchmark::State& state) {
  DrawRefreshes(state, 1440, 1080);
}
// The terminal's frames, drawn at 35 Hz: every other refresh.
void TerminalDraw(benchmark::State& state, std::chrono::nanoseconds pause = {}) {
  static const std::vector<host::Frame> frames = [] {
    const intro_test::RunResult& run = IntroRun();
    std::vector<host::Frame> out;
    for (size_t i = 0; i < run.refreshes.size(); i += 2) out.push_back(FrameAt(run, i));
    return out;
  }();
  host::TerminalPicture picture(host::TerminalColours::kTrueColour);
  picture.SetLayout(host::FitCells(160, 50, 2.0, host::kMonitorAspect));
  // The screen drawn once, each frame with what changed since the one before, as the front end
  // finds it.
  const host::Frame* before = &frames.back();
  for (const host::Frame& frame : frames) {
    picture.Render(frame, host::ChangedTiles::Between(*before, frame));
    before = &frame;
  }
  size_t next = 0;
  uint64_t bytes = 0;
  for (auto _ : state) {
    PauseBetween(state, pause);
    const host::Frame& last = frames[(next + frames.size() - 1) % frames.size()];
    const std::string out =
        picture.Render(frames[next], host::ChangedTiles::Between(last, frames[next]));
    bytes += out.size();
    next = (next + 1) % frames.size();
  }
  state.counters["bytes"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}

void BM_TerminalDraw(benchmark::State& state) {
  TerminalDraw(state);
}
void BM_TerminalDrawPaced(benchmark::State& state) {
  TerminalDraw(state, 2 * kRefreshPeriod);
}

BENCHMARK(BM_ChangedTiles);
BENCHMARK(BM_WindowDrawScale3);
BENCHMARK(BM_WindowDrawScale3Paced)->Iterations(kPacedIterations);
BENCHMARK(BM_WindowDrawScale1);
BENCHMARK(BM_WindowDrawFullscreen1080);
BENCHMARK(BM_TerminalDraw);
BENCHMARK(BM_TerminalDrawPaced)->Iterations(kPacedIterations);

}  // namespace

BENCHMARK_MAIN();
