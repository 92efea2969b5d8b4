// index.html's calls into the module: run the intro, in real time or as the capture of one
// refresh, and the text screen at the end. The user's keys come in through web/page_input.h.
#include <emscripten.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/front_end.h"
#include "host/host_machine.h"
#include "host/text_screen.h"
#include "intro/intro.h"
#include "platform/machine.h"
#include "tools/intro-capture/capture_options.h"
#include "web/intro_executable.h"
#include "web/page_front_end.h"
#include "web/page_input.h"
#include "web/page_pace.h"

namespace {

constexpr uint8_t kTextMode = 0x03;
constexpr int kBadOptionsExitCode = 2;  // as intro-capture
constexpr int kNoExecutableExitCode = 1;

std::string last_message;  // the reason when the options are bad
std::string text_lines;    // the text screen after the end, a line each

int RunIntro(const platform::MachineConfig& base, std::optional<web::CaptureScript> script) {
  last_message.clear();
  platform::MachineConfig config = base;
  config.executable_path = web::IntroExecutablePath();
  if (config.executable_path.empty()) {
    last_message = "the intro's tune is missing from the page";
    return kNoExecutableExitCode;
  }
  platform::Machine machine(host::OnThisHost(config));
  web::PageFrontEnd front_end(script);
  web::PagePace pace(
      machine, script ? web::PagePace::Kind::kAsFastAsItGoes : web::PagePace::Kind::kRealTime,
      [&] {
        if (!script) front_end.Flush(machine);
      },
      [&] {
        if (!script) web::TakePageInput(machine, nullptr);
      });
  if (script) front_end.PressKeysBeforeTheStart(machine);
  intro::Intro program(machine);  // outlives Run: the player's exit hook runs after Main
  const int exit_code = host::RunAttached(machine, front_end, [&program] { program.Main(); });
  if (!script) front_end.Flush(machine);
  text_lines.clear();
  if (machine.VideoMode() == kTextMode) {
    for (const std::string& line : host::TextScreenLines(machine.TextScreen())) {
      text_lines += line + '\n';
    }
  }
  return exit_code;
}

}  // namespace

extern "C" {

// The intro in real time, paced by the page's animation frames; returns its exit code once it
// has ended. `time_of_day_ms`: the user's local time since midnight, for the program's Randomize.
EMSCRIPTEN_KEEPALIVE int kyrn_intro_run_real_time(int time_of_day_ms) {
  platform::MachineConfig config;
  config.start_time_of_day_ms = static_cast<uint32_t>(time_of_day_ms);
  return RunIntro(config, std::nullopt);
}

// The capture of refresh `refresh` with intro-capture's options (`options`: its arguments, one
// a line, without OUTDIR), on the same virtual clock from the same noon; returns the exit code,
// or 2 with kyrn_message() naming the bad option.
EMSCRIPTEN_KEEPALIVE int kyrn_intro_run_capture(int refresh, const char* options) {
  last_message.clear();
  std::vector<std::string> args;
  std::string arg;
  for (const char* c = options; *c != '\0'; ++c) {
    if (*c == '\n') {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += *c;
    }
  }
  if (!arg.empty()) args.push_back(arg);
  args.push_back("page");  // the page is the capture's output
  intro_capture::CaptureOptions parsed;
  if (!intro_capture::ParseCaptureOptions(args, parsed, last_message)) return kBadOptionsExitCode;

  platform::MachineConfig config;
  config.has_opl2 = parsed.has_chip;
  if (parsed.heap_size) config.heap_size = *parsed.heap_size;
  return RunIntro(config, web::CaptureScript{static_cast<uint64_t>(refresh), parsed.key_at,
                                             parsed.break_at, parsed.RefreshLimit()});
}

// The text screen's lines once the intro has ended in text mode (empty otherwise).
EMSCRIPTEN_KEEPALIVE const char* kyrn_intro_text() {
  return text_lines.c_str();
}

// Why the last run did not start.
EMSCRIPTEN_KEEPALIVE const char* kyrn_message() {
  return last_message.c_str();
}

}  // extern "C"
