// intro: the KyRN '96 loader intro on the emulated PC with the real clock, in a window (SDL2)
// when a display can be opened, else in the terminal, with its music through the default audio
// device. When the program has ended, the text screen's lines (the farewell line, "^C" after a
// break) go to standard output, as they would stay on the PC's screen; nothing else is printed.
//
//   intro [--fullscreen] [--square-pixels] [--scale N] [--mute] [--terminal] [--help]
//
// Exit code: the intro's own (0; 255 after a break; 203 when the heap is too small), 2 for bad
// options, 1 when there is neither a display nor a terminal, 128 + n after signal n.
#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "intro/intro.h"
#include "host/audio_output.h"
#include "host/frame_store.h"
#include "host/host_machine.h"
#include "host/program_thread.h"
#include "host/quiet_stderr.h"
#include "host/sdl_window.h"
#include "host/signal_watcher.h"
#include "host/terminal_front_end.h"
#include "host/text_screen.h"
#include "platform/machine.h"
#include "tools/intro/intro_options.h"

namespace {

constexpr char kTitle[] = "KyRN '96 Loader";
constexpr uint8_t kTextMode = 0x03;
constexpr int kUsageExitCode = 2;
constexpr int kNowhereToShowExitCode = 1;

void DiscardSdlLog(void*, int, SDL_LogPriority, const char*) {}

// SDL falls back to drivers that draw nowhere ("offscreen", "dummy") when no display answers.
// Such a window counts as a display only when the user asked for that driver by name.
bool DrawsSomewhere() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  const std::string name = driver;
  if (name != "offscreen" && name != "dummy") return true;
  const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
  return wanted != nullptr && name == wanted;
}

}  // namespace

int main(int argc, char** argv) {
  intro_tool::IntroOptions options;
  std::string error;
  if (!intro_tool::ParseIntroOptions(std::vector<std::string>(argv + 1, argv + argc), options,
                                     error)) {
    std::fprintf(stderr, "intro: %s; %s\n", error.c_str(), intro_tool::kUsage);
    return kUsageExitCode;
  }
  if (options.help) {
    std::printf("%s\n", intro_tool::kHelp);
    return 0;
  }

  // Before any other thread: signals from outside reach the PC through the watcher.
  std::atomic<platform::Machine*> running_machine{nullptr};
  host::SignalWatcher signals([&running_machine](int signal_number) {
    platform::Machine* machine = running_machine.load();
    if (machine == nullptr) return;
    if (signal_number == SIGINT) {
      machine->PostCtrlBreak();  // the interrupt key: a Ctrl-Break, "^C" at the end
    } else {
      machine->RequestPowerOff(128 + signal_number);
    }
  });

  // Without a graphics card, Mesa's software OpenGL (llvmpipe) starts a rasterizer thread per
  // core; for one 320 x 200 picture those threads cost more CPU in wake-ups than they save.
  // Rendering on the window's own thread is cheaper. (Nothing changes on a hardware driver.)
  setenv("LP_NUM_THREADS", "0", /*overwrite=*/0);
  SDL_LogSetOutputFunction(&DiscardSdlLog, nullptr);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetMainReady();

  std::unique_ptr<host::SdlWindow> window;
  std::unique_ptr<host::TerminalFrontEnd> terminal;
  if (!options.terminal) {
    bool video = false;
    {
      host::QuietStderr quiet;
      video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    if (video && !DrawsSomewhere()) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      video = false;
    }
    if (video) {
      window =
          host::SdlWindow::Open({kTitle, options.fullscreen, options.square_pixels, options.scale});
      if (window == nullptr) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
  }
  if (window == nullptr) terminal = host::TerminalFrontEnd::Open(options.square_pixels);
  if (window == nullptr && terminal == nullptr) {
    std::fprintf(stderr, "intro: no display to open a window on and no terminal to draw in\n");
    SDL_Quit();
    return kNowhereToShowExitCode;
  }

  // The run time's own report of a fatal error waits until the terminal is given back.
  std::string fatal_report;
  platform::MachineConfig config;
  config.clock = platform::ClockKind::kReal;
  config.error_output = [&fatal_report](std::string_view report) { fatal_report = report; };
  platform::Machine machine(host::OnThisHost(config));

  std::unique_ptr<host::AudioOutput> audio;
  if (!options.mute) {
    audio = host::AudioOutput::Open([&machine] { return machine.Now(); });
  }
  if (audio != nullptr) {
    machine.OnOplWrite([&audio](uint8_t reg, uint8_t value, platform::EmuTime time) {
      audio->Write(reg, value, time);
    });
  }

  host::FrameStore frames;
  auto wake = [&window, &terminal] {
    if (window != nullptr) window->Wake();
    if (terminal != nullptr) terminal->Wake();
  };
  machine.OnRetraceStart([&](uint64_t refresh) {
    frames.Publish(machine, refresh);
    wake();
  });

  int exit_code = 0;
  {
    running_machine.store(&machine);
    host::ProgramThread program(
        machine, [&machine] { intro::Intro(machine).Main(); }, wake);
    if (window != nullptr) window->Run(machine, frames, program);
    if (terminal != nullptr) terminal->Run(machine, frames, program);
    exit_code = program.Join();
    running_machine.store(nullptr);
  }

  // Give the terminal and the desktop back, then show what the PC's screen shows.
  audio.reset();
  window.reset();
  terminal.reset();
  SDL_Quit();
  if (!fatal_report.empty()) std::fprintf(stderr, "%s\n", fatal_report.c_str());
  if (machine.VideoMode() == kTextMode) {
    for (const std::string& line : host::TextScreenLines(machine.TextScreen())) {
      std::printf("%s\n", line.c_str());
    }
  }
  std::fflush(stdout);
  return exit_code;
}
