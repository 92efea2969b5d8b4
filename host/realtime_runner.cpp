#include "host/realtime_runner.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "host/audio/audio_output.h"
#include "host/host_machine.h"
#include "host/program_thread.h"
#include "platform/vga_timing.h"

namespace host {
namespace {

// After the program has ended (its exit hook has silenced the chip), the last sound written is
// still in the audio buffers: let it be heard before the device closes.
constexpr auto kDrainMargin = std::chrono::milliseconds(20);

void DiscardSdlLog(void*, int, SDL_LogPriority, const char*) {}

// With KYRN_RUN_REPORT set, a run ends with one line on standard error for long runs (the soak
// test): the refreshes shown and how late the last one was, how far the audio's render position
// was from where it belongs, and the buffers that went out late.
void ReportRun(const LiveFrontEnd& front_end, const platform::Machine& machine,
               const AudioOutput* audio) {
  if (std::getenv("KYRN_RUN_REPORT") == nullptr) return;
  const uint64_t refresh = front_end.LastRefresh();
  const double shown = static_cast<double>(front_end.LastRefreshTime()) / 1e9;
  const double due =
      refresh == 0 ? 0.0 : static_cast<double>(platform::VgaTiming::RetraceStart(refresh)) / 1e9;
  std::fprintf(stderr,
               "run: host clock %.6f s, refreshes %llu, the last shown at %.6f s, due %.6f s",
               static_cast<double>(machine.Now()) / 1e9, static_cast<unsigned long long>(refresh),
               shown, due);
  if (audio != nullptr) {
    std::fprintf(stderr, ", audio lag %.3f ms, underruns %llu",
                 static_cast<double>(audio->RenderLagNs()) / 1e6,
                 static_cast<unsigned long long>(audio->Underruns()));
  }
  std::fprintf(stderr, "\n");
}

}  // namespace

RealTimeRunner::RealTimeRunner(SignalHandler on_signal)
    : on_signal_(std::move(on_signal)), signals_([this](int signal_number) {
        if (on_signal_) on_signal_(signal_number, running_.load());
      }) {
  // Without a graphics card, Mesa's software OpenGL (llvmpipe) starts a rasterizer thread per
  // core; for one 320 x 200 picture those threads cost more CPU in wake-ups than they save.
  // Rendering on the window's own thread is cheaper. (Nothing changes on a hardware driver.)
  setenv("LP_NUM_THREADS", "0", /*overwrite=*/0);
  SDL_LogSetOutputFunction(&DiscardSdlLog, nullptr);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetMainReady();
}

RealTimeRunner::~RealTimeRunner() {
  audio_.reset();
  SDL_Quit();
}

platform::Machine& RealTimeRunner::CreateMachine(platform::MachineConfig config) {
  config.clock = platform::ClockKind::kReal;
  config.error_output = [this](std::string_view report) { fatal_report_ = report; };
  machine_ = std::make_unique<platform::Machine>(OnThisHost(std::move(config)));
  return *machine_;
}

bool RealTimeRunner::OpenAudio(std::string& reason, AudioOutput::Buffering buffering) {
  platform::Machine* machine = machine_.get();
  audio_ = AudioOutput::Open([machine] { return machine->Now(); }, reason, buffering);
  return audio_ != nullptr;
}

int RealTimeRunner::Run(LiveFrontEnd& front_end, std::function<void()> main) {
  platform::Machine& machine = *machine_;
  front_end.PlayThrough(audio_.get());
  Attach(machine, front_end);
  int exit_code = 0;
  {
    running_.store(&machine);
    ProgramThread program(machine, std::move(main), [&front_end] { front_end.Wake(); });
    front_end.TakeInput(machine, program);
    ReportRun(front_end, machine, audio_.get());
    exit_code = program.Join();
    running_.store(nullptr);
  }
  if (audio_ != nullptr) {
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(audio_->LatencyMs()) +
                                kDrainMargin);
    audio_.reset();
  }
  front_end.PlayThrough(nullptr);
  return exit_code;
}

void RealTimeRunner::ReportFatalError() const {
  if (!fatal_report_.empty()) std::fprintf(stderr, "%s\n", fatal_report_.c_str());
}

}  // namespace host
