// index.html's calls into the module: run the intro, in real time or as the capture of one
// refresh, and the text screen at the end. The user's keys come in through web/page_input.h.
#include <emscripten.h>

#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/capture_options.h"
#include "host/front_end.h"
#include "host/host_machine.h"
#include "host/text_screen.h"
#include "intro/intro.h"
#include "platform/machine.h"
#include "web/intro_executable.h"
#include "web/page_front_end.h"
#include "web/page_input.h"
#include "web/page_pace.h"

namespace {

constexpr uint8_t kTextMode = 0x03;
constexpr int kBadOptionsExitCode = 2;  // as intro-capture
constexpr int kNoExecutableExitCode = 1;

std::string last_message;               // why the run did not start, or drew nothing
std::string text_lines;                 // the text screen after the end, a line each
std::vector<std::string> capture_args;  // intro-capture's arguments, one kyrn_capture_arg each

// The refresh to draw: a whole decimal number from 1, as intro-capture reads its refresh
// numbers (no sign, no blanks, no wrap-around).
std::optional<uint64_t> ParseRefresh(const std::string& text) {
  uint64_t value = 0;
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  const char* end = text.data() + text.size();
  const auto [rest, status] = std::from_chars(text.data(), end, value);
  if (status != std::errc() || rest != end || value == 0) return std::nullopt;
  return value;
}

// Why the capture drew nothing: the run ended before the refresh asked for.
std::string NeverReached(uint64_t refresh, const web::PageFrontEnd& front_end,
                         std::optional<uint64_t> refresh_limit, int exit_code) {
  std::string reason = "refresh " + std::to_string(refresh) + " was never reached: ";
  if (exit_code == web::PageFrontEnd::kStoppedExitCode && refresh_limit) {
    return reason + "switched off after " + std::to_string(*refresh_limit) +
           " refreshes (--refreshes)";
  }
  return reason + "the intro ended after " + std::to_string(front_end.Refreshes()) +
         " refreshes (exit code " + std::to_string(exit_code) + ")";
}

int RunIntro(const platform::MachineConfig& base, web::PageFrontEnd& front_end,
             std::optional<web::CaptureScript> script) {
  last_message.clear();
  platform::MachineConfig config = base;
  config.executable_path = web::IntroExecutablePath();
  if (config.executable_path.empty()) {
    last_message = "the intro's tune is missing from the page";
    return kNoExecutableExitCode;
  }
  platform::Machine machine(host::OnThisHost(config));
  web::PagePace pace(
      machine, script ? web::PagePace::Kind::kAsFastAsItGoes : web::PagePace::Kind::kRealTime,
      [&] {
        if (!script) front_end.Flush(machine);
      },
      [&] {
        if (!script) web::TakePageInput(machine);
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
  web::PageFrontEnd front_end(std::nullopt);
  return RunIntro(config, front_end, std::nullopt);
}

// One of intro-capture's arguments for the next kyrn_intro_run_capture, as the command line
// gives it ("--key-at=250", "--no-chip").
EMSCRIPTEN_KEEPALIVE void kyrn_capture_arg(const char* arg) {
  capture_args.emplace_back(arg);
}

// The capture of refresh `refresh` (its number as the page's fragment gives it) with
// intro-capture's options, the kyrn_capture_arg calls since the last capture; on the same
// virtual clock from the same noon. Returns the exit code, or 2 with kyrn_message() naming the
// bad option; kyrn_message() also says why when the run ended before that refresh.
EMSCRIPTEN_KEEPALIVE int kyrn_intro_run_capture(const char* refresh_text) {
  last_message.clear();
  // The page is the capture's output, named first so that an option at the end with its value
  // missing is told so rather than taking the output's name for its value.
  std::vector<std::string> args = {"page"};
  args.insert(args.end(), capture_args.begin(), capture_args.end());
  capture_args.clear();
  const std::optional<uint64_t> refresh = ParseRefresh(refresh_text);
  if (!refresh) {
    last_message = std::string("bad value for capture: '") + refresh_text + "'";
    return kBadOptionsExitCode;
  }
  host::CaptureOptions parsed;
  if (!host::ParseCaptureOptions(args, parsed, last_message)) return kBadOptionsExitCode;

  platform::MachineConfig config;
  config.has_opl2 = parsed.has_chip;
  if (parsed.heap_size) config.heap_size = *parsed.heap_size;
  const web::CaptureScript script{*refresh,
                                  {parsed.key_at, parsed.break_at, parsed.RefreshLimit()}};
  web::PageFrontEnd front_end(script);
  const int exit_code = RunIntro(config, front_end, script);
  if (last_message.empty() && !front_end.Drawn()) {
    last_message = NeverReached(*refresh, front_end, script.script.refresh_limit, exit_code);
  }
  return exit_code;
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
