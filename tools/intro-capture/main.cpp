// intro-capture: runs the intro's own code, unchanged, on the machine with the virtual clock and
// records what a monitor would show at every vertical retrace in mode 0x13, and its music
// (host/capture_front_end.h says what is written and when).
//
//   intro-capture [--key-at R] [--break-at R] [--no-chip] [--heap BYTES] [--refreshes N] OUTDIR
//
// Exit code: the intro's own, 124 when the run was stopped after N refreshes, 2 for bad
// arguments, 1 when the output cannot be written.
#include <cstdio>
#include <string>
#include <vector>

#include "host/capture_front_end.h"
#include "host/host_machine.h"
#include "intro/intro.h"
#include "platform/machine.h"
#include "tools/intro-capture/capture_options.h"

namespace {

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
    return host::CaptureFrontEnd::kOutputFailedExitCode;
  }

  platform::MachineConfig config;
  config.clock = platform::ClockKind::kVirtual;
  config.has_opl2 = options.has_chip;
  if (options.heap_size) config.heap_size = *options.heap_size;
  platform::Machine machine(host::OnThisHost(config));

  host::CaptureFrontEnd capture(out, {options.key_at, options.break_at, options.RefreshLimit()});
  capture.PressKeysBeforeTheStart(machine);
  intro::Intro program(machine);
  const int exit_code = host::RunAttached(machine, capture, [&program] { program.Main(); });

  if (!capture.Finish(machine, error)) {
    std::fprintf(stderr, "intro-capture: %s\n", error.c_str());
    return host::CaptureFrontEnd::kOutputFailedExitCode;
  }
  return exit_code;
}
