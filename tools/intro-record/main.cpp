// intro-record: runs the intro's own code, unchanged, on the machine with the virtual clock, as
// intro-capture does, and writes every refresh in mode 0x13 with its music as one video file
// (formats/video_writer.h says what each container holds).
//
// Exit code: the intro's own, 124 when the run was stopped after N refreshes, 2 for bad
// arguments, 1 when the file cannot be written (nothing is left at FILE then).
#include <cstdio>
#include <string>
#include <vector>

#include "formats/video_writer.h"
#include "host/host_machine.h"
#include "host/video_front_end.h"
#include "intro/intro.h"
#include "platform/machine.h"
#include "tools/common/cli.h"
#include "tools/intro-record/progress_bar.h"
#include "tools/intro-record/record_options.h"

int main(int argc, char** argv) {
  constexpr char kProgram[] = "intro-record";
  intro_record::RecordOptions options;
  std::string error;
  if (!intro_record::ParseRecordOptions(std::vector<std::string>(argv + 1, argv + argc), options,
                                        error)) {
    return tools_common::UsageError(kProgram, error);
  }
  if (options.version) return tools_common::PrintVersion(kProgram);
  if (options.help) return tools_common::PrintHelp(intro_record::kHelp);

  formats::VideoWriter writer;
  if (!writer.Open(options.file, options.video, error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return host::VideoFrontEnd::kOutputFailedExitCode;
  }

  platform::MachineConfig config;
  config.clock = platform::ClockKind::kVirtual;
  config.has_opl2 = options.has_chip;
  if (options.heap_size) config.heap_size = *options.heap_size;
  platform::Machine machine(host::OnThisHost(config));

  intro_record::ProgressBar progress(stderr, options.RefreshLimit());
  host::VideoFrontEnd recorder(writer, {options.key_at, options.break_at, options.RefreshLimit()},
                               [&progress](uint64_t refresh) { progress.Update(refresh); });
  recorder.PressKeysBeforeTheStart(machine);
  intro::Intro program(machine);
  const int exit_code = host::RunAttached(machine, recorder, [&program] { program.Main(); });
  progress.Close();

  if (!recorder.Finish(machine, error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return host::VideoFrontEnd::kOutputFailedExitCode;
  }
  if (exit_code == host::VideoFrontEnd::kStoppedExitCode) {
    std::fprintf(stderr, "%s: switched off after %llu refreshes (--refreshes); the video is %s\n",
                 kProgram, static_cast<unsigned long long>(*options.RefreshLimit()),
                 options.file.c_str());
  }
  return exit_code;
}
