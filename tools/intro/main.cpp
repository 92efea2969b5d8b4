// kyrn-intro: the KyRN '96 loader intro on the emulated PC with the real clock, in a window (SDL2)
// when a display can be opened, else in the terminal, with its music through the default audio
// device. When the program has ended, the text screen's lines (the farewell line, "^C" after a
// break) go to standard output, as they would stay on the PC's screen, and nothing else does;
// what the user would otherwise not see (nowhere to show it, no sound, a screenshot or a
// recording) is one "kyrn-intro: " line on standard error.
//
//   kyrn-intro [--fullscreen] [--square-pixels] [--scale N] [--mute] [--terminal] [--help]
//              [--version]
//
// Exit code: the intro's own (0; 255 after a break; 203 when the heap is too small), 2 for bad
// options, 1 when there is neither a display nor a terminal, 128 + n after signal n.
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/realtime_runner.h"
#include "host/terminal/terminal_front_end.h"
#include "host/text_screen.h"
#include "host/window/window.h"
#include "intro/intro.h"
#include "tools/common/cli.h"
#include "tools/common/tool_main.h"
#include "tools/intro/intro_options.h"

namespace {

constexpr char kTitle[] = "KyRN '96 Loader";
constexpr uint8_t kTextMode = 0x03;
constexpr int kNowhereToShowExitCode = 1;

}  // namespace

static int ToolMain(int argc, char** argv) {
  intro_tool::IntroOptions options;
  std::string error;
  if (!intro_tool::ParseIntroOptions(std::vector<std::string>(argv + 1, argv + argc), options,
                                     error)) {
    return tools_common::UsageError(intro_tool::kProgram, error);
  }
  if (options.help) return tools_common::PrintHelp(intro_tool::kHelp);
  if (options.version) return tools_common::PrintVersion(intro_tool::kProgram);

  // The interrupt key is a Ctrl-Break on the PC ("^C" at the end); the others switch it off.
  host::RealTimeRunner runner([](int signal_number, platform::Machine* machine) {
    if (machine == nullptr) return;
    if (signal_number == SIGINT) {
      machine->PostCtrlBreak();
    } else {
      machine->RequestPowerOff(tools_common::kSignalExitBase + signal_number);
    }
  });

  std::unique_ptr<host::LiveFrontEnd> front_end;
  if (!options.terminal) {
    front_end = host::OpenWindow({kTitle, intro_tool::kProgram, intro_tool::kProgram,
                                  options.fullscreen, options.square_pixels, options.scale});
  }
  if (front_end == nullptr) front_end = host::TerminalFrontEnd::Open(options.square_pixels);
  if (front_end == nullptr) {
    std::fprintf(stderr, "%s: %s\n", intro_tool::kProgram,
                 host::TerminalFrontEnd::WhyNot(!options.terminal).c_str());
    return kNowhereToShowExitCode;
  }

  platform::Machine& machine = runner.CreateMachine({});
  std::string no_audio_reason;
  // Without a device the intro plays on silently; said once the terminal is given back.
  const bool silent = !options.mute && !runner.OpenAudio(no_audio_reason);

  intro::Intro program(machine);
  const int exit_code = runner.Run(*front_end, [&program] { program.Main(); });

  // Give the terminal and the desktop back, then show what the PC's screen shows.
  front_end.reset();
  if (silent) {
    std::fprintf(stderr, "%s: no audio device (%s), played without sound\n", intro_tool::kProgram,
                 no_audio_reason.empty() ? "none found" : no_audio_reason.c_str());
  }
  runner.ReportFatalError();
  if (machine.VideoMode() == kTextMode) {
    for (const std::string& line : host::TextScreenLines(machine.TextScreen())) {
      std::printf("%s\n", line.c_str());
    }
  }
  std::fflush(stdout);
  return exit_code;
}

int main(int argc, char** argv) {
  return tools_common::RunTool(intro_tool::kProgram, argc, argv, ToolMain);
}
