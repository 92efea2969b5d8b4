// intro-capture: runs the intro's own code, unchanged, on the machine with the virtual clock and
// records what a monitor would show at every vertical retrace in mode 0x13, and its music
// (host/capture_front_end.h says what is written and when).
//
//   intro-capture [--key-at R] [--break-at R] [--no-chip] [--heap BYTES] [--refreshes N] OUTDIR
//
// Exit code: the intro's own, 124 when the run was stopped after N refreshes (with one line on
// standard error), 2 for bad arguments, 1 when the output cannot be written.
#include <cstdio>
#include <string>
#include <vector>

#include "host/capture_front_end.h"
#include "host/host_machine.h"
#include "intro/intro.h"
#include "platform/machine.h"
#include "tools/common/cli.h"
#include "tools/common/tool_main.h"
#include "tools/intro-capture/capture_options.h"

namespace {

// The opl.vgm tag: the intro's own name, as its farewell line gives it.
formats::Gd3Tag IntroTag() {
  formats::Gd3Tag tag;
  tag.title = "KyRN '96 loader intro";
  tag.game = "KyRN '96 loader intro";
  tag.system = "IBM PC with an OPL2 (YM3812)";
  tag.author = "Velkoran";
  tag.date = "1996";
  tag.converter =
      std::string("intro-capture (") + tools_common::kPackageName + ") " + tools_common::kVersion;
  return tag;
}

}  // namespace

static int ToolMain(int argc, char** argv) {
  using intro_capture::CaptureOptions;
  using intro_capture::kProgram;
  CaptureOptions options;
  std::string error;
  if (!intro_capture::ParseCaptureOptions(std::vector<std::string>(argv + 1, argv + argc), options,
                                          error)) {
    return tools_common::UsageError(kProgram, error);
  }
  if (options.help) return tools_common::PrintHelp(intro_capture::kHelp);
  if (options.version) return tools_common::PrintVersion(kProgram);

  host::OutputDir out;
  if (!out.Prepare(options.out_dir, error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return host::CaptureFrontEnd::kOutputFailedExitCode;
  }

  platform::MachineConfig config;
  config.clock = platform::ClockKind::kVirtual;
  config.has_opl2 = options.has_chip;
  if (options.heap_size) config.heap_size = *options.heap_size;
  platform::Machine machine(host::OnThisHost(config));

  host::CaptureFrontEnd capture(out, {options.key_at, options.break_at, options.RefreshLimit()});
  capture.TagMusic(IntroTag());
  capture.PressKeysBeforeTheStart(machine);
  intro::Intro program(machine);
  const int exit_code = host::RunAttached(machine, capture, [&program] { program.Main(); });

  if (!capture.Finish(machine, error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return host::CaptureFrontEnd::kOutputFailedExitCode;
  }
  if (exit_code == host::CaptureFrontEnd::kStoppedExitCode) {
    std::fprintf(stderr,
                 "%s: switched off after %llu refreshes (--refreshes); the files are in %s\n",
                 kProgram, static_cast<unsigned long long>(*options.RefreshLimit()),
                 options.out_dir.c_str());
  }
  return exit_code;
}

int main(int argc, char** argv) {
  return tools_common::RunTool(intro_capture::kProgram, argc, argv, ToolMain);
}
