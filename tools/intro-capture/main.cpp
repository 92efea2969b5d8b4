// intro-capture: runs the intro's own code, unchanged, on the machine with the virtual clock and
// records what a monitor would show at every vertical retrace in mode 0x13.
//
//   intro-capture [--key-at R] [--break-at R] [--no-chip] [--heap BYTES] [--refreshes N] OUTDIR
//
// Refreshes are numbered from 1 among the retraces that begin while the display is in mode 0x13.
// Refresh R's image is the frame buffer and the DAC at the moment retrace R begins, before the
// program, woken by that retrace, goes on; a key or break "at R" goes in at that same moment,
// after the image. Exit code: the intro's own, 124 when the run was stopped after N refreshes,
// 2 for bad arguments, 1 when the output cannot be written.
#include <cstdio>
#include <string>
#include <vector>

#include "host/host_machine.h"
#include "intro/intro.h"
#include "platform/machine.h"
#include "host/audio_capture.h"
#include "tools/intro-capture/capture_options.h"
#include "host/capture_output.h"
#include "host/refresh_writer.h"
#include "host/text_screen.h"

namespace {

constexpr uint8_t kGraphicsMode = 0x13;
constexpr uint16_t kSpaceKeyWord = 0x3920;  // scan code 39h, character ' '
constexpr int kStoppedExitCode = 124;
constexpr int kOutputFailedExitCode = 1;
constexpr int kUsageExitCode = 2;

}  // namespace

int main(int argc, char** argv) {
  using intro_capture::CaptureOptions;
  CaptureOptions options;
  std::string error;
  if (!intro_capture::ParseCaptureOptions(std::vector<std::string>(argv + 1, argv + argc), options,
                                          error)) {
    std::fprintf(stderr, "intro-capture: %s; %s\n", error.c_str(), intro_capture::kUsage);
    return kUsageExitCode;
  }
  if (options.help) {
    std::printf("%s\n", intro_capture::kUsage);
    return 0;
  }

  host::OutputDir out;
  if (!out.Prepare(options.out_dir, error)) {
    std::fprintf(stderr, "intro-capture: %s\n", error.c_str());
    return kOutputFailedExitCode;
  }

  platform::MachineConfig config;
  config.clock = platform::ClockKind::kVirtual;
  config.has_opl2 = options.has_chip;
  if (options.heap_size) config.heap_size = *options.heap_size;
  platform::Machine machine(host::OnThisHost(config));
  host::AudioCapture audio(machine);

  const std::optional<uint64_t> refresh_limit = options.RefreshLimit();
  uint64_t refresh = 0;
  host::RefreshWriter images(out);
  machine.OnRetraceStart([&](uint64_t) {
    if (machine.VideoMode() != kGraphicsMode) return;
    ++refresh;
    if (refresh_limit && refresh > *refresh_limit) machine.PowerOff(kStoppedExitCode);
    if (images.Failed()) machine.PowerOff(kOutputFailedExitCode);
    images.Add(refresh, machine.FrameBuffer(), machine.DacSnapshot());
    if (options.key_at == refresh) machine.PressKey(kSpaceKeyWord);
    if (options.break_at == refresh) machine.PressCtrlBreak();
  });
  if (options.key_at == 0u) machine.PressKey(kSpaceKeyWord);
  if (options.break_at == 0u) machine.PressCtrlBreak();

  const int exit_code = machine.Run([&] {
    intro::Intro program(machine);
    program.Main();
  });

  std::string write_error;
  if (images.Finish(write_error)) {
    std::string text;
    for (const std::string& row : host::TextScreenRows(machine.TextScreen())) text += row + '\n';
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    if (out.WriteFile("text.txt", {bytes, text.size()}, write_error))
      audio.Finish(out, write_error);
  }
  if (!write_error.empty()) {
    std::fprintf(stderr, "intro-capture: %s\n", write_error.c_str());
    return kOutputFailedExitCode;
  }
  return exit_code;
}
