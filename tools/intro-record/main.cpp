// intro-record: runs the intro's own code, unchanged, on the machine with the virtual clock, as
// intro-capture does, and writes every refresh in mode 0x13 with its music as one video file
// (formats/video_writer.h says what each container holds).
//
// Exit code: the intro's own (0 too when the refresh limit ends a run without a key), 124 when
// the limit came before a key's or a break's end of the intro, 2 for bad
// arguments, 1 when the file cannot be written, 128 + N when signal N (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT) ended the run; in the last two cases nothing is left at FILE.
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/printable_text.h"
#include "formats/video_writer.h"
#include "host/host_machine.h"
#include "host/record/video_front_end.h"
#include "host/signal_watcher.h"
#include "intro/intro.h"
#include "platform/machine.h"
#include "tools/common/cli.h"
#include "tools/common/progress_bar.h"
#include "tools/common/tool_main.h"
#include "tools/intro-record/record_options.h"

namespace {

using intro_record::kProgram;

}  // namespace

static int ToolMain(int argc, char** argv) {
  intro_record::RecordOptions options;
  std::string error;
  if (!intro_record::ParseRecordOptions(std::vector<std::string>(argv + 1, argv + argc), options,
                                        error)) {
    return tools_common::UsageError(kProgram, error);
  }
  if (options.version) return tools_common::PrintVersion(kProgram);
  if (options.help) return tools_common::PrintHelp(intro_record::kHelp);
  for (const std::string& warning : options.warnings) {
    std::fprintf(stderr, "%s: %s\n", kProgram, warning.c_str());
  }

  // The output first, while signals still end the program where it waits: opening a FIFO waits
  // for its reader, for as long as it takes.
  formats::VideoWriter writer;
  if (!writer.OpenOutput(options.file, error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return host::VideoFrontEnd::kOutputFailedExitCode;
  }

  // Then, before the encoders start their threads: an interrupt or a termination switches the
  // PC off at its next safe point, and the file is then not written (nothing is left behind).
  std::atomic<platform::Machine*> running{nullptr};
  std::atomic<int> interrupted{0};
  host::SignalWatcher signals([&](int signal_number) {
    interrupted.store(signal_number);
    writer.Abort();  // a FIFO's reader that stopped reading holds up the run no longer
    if (platform::Machine* machine = running.load()) {
      machine->RequestPowerOff(tools_common::kSignalExitBase + signal_number);
    }
  });

  if (!writer.Start(options.video, error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return host::VideoFrontEnd::kOutputFailedExitCode;
  }

  platform::MachineConfig config;
  config.clock = platform::ClockKind::kVirtual;
  config.has_opl2 = options.has_chip;
  if (options.heap_size) config.heap_size = *options.heap_size;
  platform::Machine machine(host::OnThisHost(config));

  tools_common::ProgressBar progress(stderr, options.ExpectedRefreshes());
  host::VideoFrontEnd recorder(writer, {options.key_at, options.break_at, options.RefreshLimit()},
                               [&progress](uint64_t refresh) { progress.Update(refresh); });
  recorder.PressKeysBeforeTheStart(machine);
  intro::Intro program(machine);
  running.store(&machine);
  if (interrupted.load() != 0)
    machine.RequestPowerOff(tools_common::kSignalExitBase + interrupted.load());
  const int exit_code = host::RunAttached(machine, recorder, [&program] { program.Main(); });
  running.store(nullptr);
  progress.Close();
  if (interrupted.load() != 0) {
    std::fprintf(stderr, "%s: interrupted; %s is not written\n", kProgram,
                 formats::Printable(options.file).c_str());
    return tools_common::kSignalExitBase + interrupted.load();
  }

  if (!recorder.Finish(machine, error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return host::VideoFrontEnd::kOutputFailedExitCode;
  }
  if (exit_code == host::VideoFrontEnd::kStoppedExitCode) {
    // Without a key or a break the limit is the run's normal end, as in the capture; with one,
    // the limit came before the intro ended.
    if (!options.key_at && !options.break_at) return tools_common::kSuccessExitCode;
    const uint64_t limit = options.RefreshLimit();
    std::fprintf(stderr, "%s: switched off after %llu %s (--refreshes); the video is %s\n",
                 kProgram, static_cast<unsigned long long>(limit),
                 limit == 1 ? "refresh" : "refreshes", formats::Printable(options.file).c_str());
  }
  return exit_code;
}

int main(int argc, char** argv) {
  return tools_common::RunTool(kProgram, argc, argv, ToolMain);
}
