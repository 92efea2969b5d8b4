// intro-capture: runs the intro's own code, unchanged, on the machine with the virtual clock and
// records what a monitor would show at every vertical retrace in mode 0x13, and its music
// (host/record/capture_front_end.h says what is written and when).
//
//   intro-capture [--key-at R] [--break-at R] [--no-chip] [--heap BYTES] [--refreshes N] OUTDIR
//
// Exit code: the intro's own (0 too when the refresh limit ends a run without a key), 124 when
// the limit came before a key or a break had ended the intro (with one line on standard error),
// 2 for bad arguments, 1 when the output cannot be written, 128 + N when signal N (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT) stopped the run: the images so far stay, the end files are not
// written, and one line says so.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "formats/printable_text.h"
#include "host/capture_options.h"
#include "host/host_machine.h"
#include "host/record/capture_front_end.h"
#include "host/signal_watcher.h"
#include "intro/intro.h"
#include "platform/machine.h"
#include "tools/common/cli.h"
#include "tools/common/progress_bar.h"
#include "tools/common/tool_main.h"
#include "tools/intro-capture/capture_help.h"

namespace {

using intro_capture::kProgram;

// The opl.vgm tag: the intro's own name, as its farewell line gives it.
formats::Gd3Tag IntroTag() {
  formats::Gd3Tag tag;
  tag.title = "KyRN '96 loader intro";
  tag.game = "KyRN '96 loader intro";
  tag.system = "IBM PC with an OPL2 (YM3812)";
  tag.author = "Velkoran";
  tag.date = "1996";
  tag.converter =
      std::string(kProgram) + " (" + tools_common::kPackageName + ") " + tools_common::kVersion;
  return tag;
}

// The signals the watcher takes, by their names.
const char* SignalName(int signal_number) {
  switch (signal_number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "SIGQUIT";
    default:
      return "a signal";
  }
}

// "1 refresh", "40 refreshes".
std::string Refreshes(uint64_t count) {
  return std::to_string(count) + (count == 1 ? " refresh" : " refreshes");
}

int OutputFailed(const std::string& error) {
  std::fprintf(stderr, "%s: %s\n", kProgram, formats::Printable(error).c_str());
  return host::CaptureFrontEnd::kOutputFailedExitCode;
}

// What a run stopped by a signal leaves: the images so far, and none of the end files.
std::string WhatAStoppedRunLeft(const host::OutputDir& out, uint64_t last_image) {
  std::string end_files;
  for (const char* name : host::OutputDir::kEndFiles) {
    end_files += std::string(end_files.empty() ? "" : ", ") + name;
  }
  const std::string folder = formats::Printable(out.path().string());
  const std::string images =
      last_image == 0   ? "no image is"
      : last_image == 1 ? out.RefreshName(1) + " is"
                        : out.RefreshName(1) + " to " + out.RefreshName(last_image) + " are";
  return images + " in " + folder + "; " + end_files + " are not written";
}

}  // namespace

static int ToolMain(int argc, char** argv) {
  host::CaptureOptions options;
  std::string error;
  if (!host::ParseCaptureOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    return tools_common::UsageError(kProgram, formats::Printable(error));
  }
  if (options.help) return tools_common::PrintHelp(intro_capture::Help());
  if (options.version) return tools_common::PrintVersion(kProgram);

  // First, before the image writers start their threads: an interrupt or a termination switches
  // the PC off at its next safe point, and the run ends through its normal path.
  std::atomic<platform::Machine*> running{nullptr};
  std::atomic<int> interrupted{0};
  std::optional<host::SignalWatcher> signals;
  signals.emplace([&](int signal_number) {
    interrupted.store(signal_number);
    if (platform::Machine* machine = running.load()) {
      machine->RequestPowerOff(tools_common::kSignalExitBase + signal_number);
    }
  });

  host::OutputDir out;
  if (!out.Prepare(options.out_dir, options.RefreshLimit(), error)) return OutputFailed(error);

  platform::MachineConfig config;
  config.clock = platform::ClockKind::kVirtual;
  config.has_opl2 = options.has_chip;
  if (options.heap_size) config.heap_size = *options.heap_size;
  platform::Machine machine(host::OnThisHost(config));

  // Only when standard error is a terminal; cleared before any message.
  tools_common::ProgressBar progress(stderr, options.RefreshLimit());
  host::CaptureFrontEnd capture(out, {options.key_at, options.break_at, options.RefreshLimit()},
                                [&progress](uint64_t refresh) { progress.Update(refresh); });
  capture.TagMusic(IntroTag());
  if (!capture.StartMusic(error)) return OutputFailed(error);
  capture.PressKeysBeforeTheStart(machine);
  intro::Intro program(machine);
  running.store(&machine);
  if (interrupted.load() != 0)
    machine.RequestPowerOff(tools_common::kSignalExitBase + interrupted.load());
  const int exit_code = host::RunAttached(machine, capture, [&program] { program.Main(); });
  running.store(nullptr);
  progress.Close();

  if (!capture.FinishImages(error)) return OutputFailed(error);
  if (const int signal_number = interrupted.load(); signal_number != 0) {
    std::fprintf(stderr, "%s: stopped by %s after %s; %s\n", kProgram, SignalName(signal_number),
                 Refreshes(capture.last_image()).c_str(),
                 WhatAStoppedRunLeft(out, capture.last_image()).c_str());
    return tools_common::kSignalExitBase + signal_number;
  }
  // With the PC off there is no safe point left to wait for: a signal from here on takes its
  // usual course, so that one still ends a run waiting on the end files (a FIFO with no reader).
  signals.reset();
  if (!capture.WriteEndFiles(machine, error)) return OutputFailed(error);
  if (exit_code == host::CaptureFrontEnd::kStoppedExitCode) {
    // Without a key or a break the limit is the run's normal end; with one, it came first.
    if (!options.key_at && !options.break_at) return tools_common::kSuccessExitCode;
    std::fprintf(stderr,
                 "%s: switched off after %s (--refreshes), before the intro ended; the files are "
                 "in %s\n",
                 kProgram, Refreshes(options.RefreshLimit()).c_str(),
                 formats::Printable(options.out_dir).c_str());
  }
  return exit_code;
}

int main(int argc, char** argv) {
  return tools_common::RunTool(intro_capture::kProgram, argc, argv, ToolMain);
}
