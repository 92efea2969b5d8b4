#include "tools/tuneplay/realtime_run.h"

#include <SDL.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "host/audio_output.h"
#include "host/host_machine.h"
#include "host/program_thread.h"
#include "host/signal_watcher.h"
#include "host/terminal_keys.h"
#include "host/terminal_session.h"
#include "platform/machine.h"
#include "player/player.h"
#include "tools/tuneplay/fade_out.h"
#include "tools/tuneplay/loop_watch.h"
#include "tools/tuneplay/messages.h"
#include "tools/tuneplay/offline_run.h"
#include "tools/tuneplay/status_line.h"
#include "tools/tuneplay/status_screen.h"

namespace tuneplay {

namespace {

using Clock = std::chrono::steady_clock;

// The program's main line looks at its keys and the loop count this often.
constexpr uint16_t kProgramPollMs = 20;
// The status line is redrawn this often (at most: only when it changed).
constexpr int kDrawPeriodMs = 50;
// A lone ESC with nothing behind it for this long is the Escape key, not a sequence's start.
constexpr auto kEscapeWait = std::chrono::milliseconds(30);
// After the program has ended (its exit hook has silenced the chip), the last sound written is
// still in the audio buffers: let it be heard before the device closes.
constexpr auto kDrainMargin = std::chrono::milliseconds(20);

constexpr int kSignalExitBase = 128;
constexpr int kTerminalGoneExitCode = 1;

// BIOS key words' low byte: the character.
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kSpace = ' ';

void DiscardSdlLog(void*, int, SDL_LogPriority, const char*) {}

bool TerminalSpeaksUtf8() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

// What the program thread shows the host thread.
class StatusBoard {
 public:
  void Publish(const Status& status) {
    std::lock_guard lock(mutex_);
    status_ = status;
  }
  std::optional<Status> Take() const {
    std::lock_guard lock(mutex_);
    return status_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<Status> status_;
};

// The run ends at the first of these: the program ends, a key or a signal asks for the end.
class StopRequest {
 public:
  // The first request names the exit status.
  void Request(int exit_code) {
    int none = 0;
    code_.compare_exchange_strong(none, exit_code);
    requested_.store(true);
  }
  bool Requested() const { return requested_.load(); }
  int ExitCode() const { return code_.load(); }

 private:
  std::atomic<bool> requested_{false};
  std::atomic<int> code_{0};
};

// The little program that runs on the PC: start the tune, then wait, watching the keyboard
// through the BIOS and the loop count, until something ends it. Returning runs the exit hook.
void PlayProgram(platform::Machine& machine, player::Player& player, LoopWatch& watch,
                 const Options& options, const StopRequest& stop, StatusBoard& board,
                 player::PlayResult& result) {
  player.InstallPlayer();
  result = player.PlayTuneFile(options.file, options.offset, options.size);
  if (result != player::kTunePlays) return;
  watch.Start();
  FadeOutAfterLoops fade(player, watch, options.loops);
  for (;;) {
    board.Publish(ReadStatus(player, watch, options.loops, fade.Fading()));
    machine.Delay(kProgramPollMs);
    if (stop.Requested() || fade.Finished()) return;
    uint16_t key = 0;
    while (machine.BiosKeyWaiting(&key)) {
      machine.BiosReadKey();
      const uint8_t character = key & 0xFF;
      if (character == 'q' || character == 'Q' || character == kEscape) return;
      if (character == kSpace) player.PlayerPaused = !player.PlayerPaused;
    }
  }
}

// The host's side while the program runs, with a terminal: keys in, status line out.
void RunWithTerminal(host::TerminalSession& session, const std::string& title, bool utf8,
                     platform::Machine& machine, const host::ProgramThread& program,
                     StopRequest& stop, const StatusBoard& board) {
  StatusScreen screen(session, title);
  host::TerminalKeyDecoder decoder;
  Clock::time_point last_input = Clock::now();
  auto post = [&](const std::vector<host::TerminalKey>& keys) {
    for (const host::TerminalKey& key : keys) {
      if (key.kind == host::TerminalKey::Kind::kCtrlBreak) {
        stop.Request(kSignalExitBase + SIGINT);  // raw mode: Ctrl-C comes in as a key
      } else {
        machine.PostKey(key.key_word);
      }
    }
  };
  while (!program.Finished()) {
    if (const std::optional<Status> status = board.Take()) {
      if (!screen.Show(FormatStatus(*status, utf8))) {
        stop.Request(kTerminalGoneExitCode);
        return;
      }
    }
    const int wait_ms = decoder.Pending() ? static_cast<int>(kEscapeWait.count()) : kDrawPeriodMs;
    pollfd input{session.InputFd(), POLLIN, 0};
    const int ready = ::poll(&input, 1, wait_ms);
    if (ready > 0 && (input.revents & POLLIN)) {
      char bytes[256];
      const ssize_t got = ::read(session.InputFd(), bytes, sizeof bytes);
      if (got > 0) {
        post(decoder.Feed(std::string_view(bytes, static_cast<size_t>(got))));
        last_input = Clock::now();
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        stop.Request(kTerminalGoneExitCode);  // end of input: the terminal has hung up
        return;
      }
    } else if (ready > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      stop.Request(kTerminalGoneExitCode);
      return;
    }
    if (decoder.Pending() && Clock::now() - last_input >= kEscapeWait) post(decoder.Flush());
  }
}

}  // namespace

int PlayInRealTime(const Options& options) {
  // The tune is tried first on a machine with the virtual clock, so that a tune that cannot
  // start says so with its result whether or not there is an audio device.
  Options trial = options;
  trial.ticks = 0;
  trial.play_ms.reset();
  trial.loops.reset();
  const RunOutcome tried = RunOffline(trial, {});
  if (tried.result != player::kTunePlays) return ResultFailure(tried.result);

  // Before any other thread: signals from outside end the run through its normal path.
  StopRequest stop;
  host::SignalWatcher signals(
      [&stop](int signal_number) { stop.Request(kSignalExitBase + signal_number); });

  SDL_LogSetOutputFunction(&DiscardSdlLog, nullptr);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetMainReady();

  std::string fatal_report;
  platform::MachineConfig config;
  config.clock = platform::ClockKind::kReal;
  config.has_opl2 = options.has_chip;
  config.error_output = [&fatal_report](std::string_view report) { fatal_report = report; };
  platform::Machine machine(host::OnThisHost(config));

  std::unique_ptr<host::AudioOutput> audio =
      host::AudioOutput::Open([&machine] { return machine.Now(); });
  if (audio == nullptr) {
    const std::string reason = SDL_GetError();
    SDL_Quit();
    return Fail(kExitNotStarted,
                "no audio device to play on" + (reason.empty() ? "" : " (" + reason + ")"));
  }
  machine.OnOplWrite([&audio](uint8_t reg, uint8_t value, platform::EmuTime time) {
    audio->Write(reg, value, time);
  });

  player::Player player(machine);  // outlives the program: the exit hook runs after its main
  LoopWatch watch(player);
  machine.OnSafePoint([&watch] { watch.Observe(); });
  StatusBoard board;
  player::PlayResult result = player::kTunePlays;

  std::unique_ptr<host::TerminalSession> session = host::TerminalSession::Open();
  const bool utf8 = session != nullptr && TerminalSpeaksUtf8();
  const std::string title = "tuneplay  " + options.file;
  if (session == nullptr) {
    std::printf("tuneplay: playing %s\n", options.file.c_str());
    std::fflush(stdout);
  }

  int program_exit_code = 0;
  {
    host::ProgramThread program(
        machine, [&] { PlayProgram(machine, player, watch, options, stop, board, result); },
        nullptr);
    if (session != nullptr) {
      RunWithTerminal(*session, title, utf8, machine, program, stop, board);
    }
    while (!program.Finished() && !stop.Requested()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kDrawPeriodMs));
    }
    program_exit_code = program.Join();
  }
  std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(audio->LatencyMs()) +
                              kDrainMargin);

  audio.reset();
  session.reset();
  SDL_Quit();
  if (!fatal_report.empty()) std::fprintf(stderr, "%s\n", fatal_report.c_str());
  if (result != player::kTunePlays) return ResultFailure(result);
  if (stop.Requested()) return stop.ExitCode();
  if (program_exit_code != 0) {
    return Fail(kExitNotStarted,
                "the program ended with exit code " + std::to_string(program_exit_code));
  }
  return kExitPlayed;
}

}  // namespace tuneplay
