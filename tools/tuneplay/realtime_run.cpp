#include "tools/tuneplay/realtime_run.h"

#include <langinfo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "host/live_front_end.h"
#include "host/program_thread.h"
#include "host/realtime_runner.h"
#include "host/terminal_input.h"
#include "host/terminal_session.h"
#include "platform/machine.h"
#include "player/player.h"
#include "tools/tuneplay/fade_out.h"
#include "tools/tuneplay/loop_watch.h"
#include "tools/tuneplay/messages.h"
#include "tools/tuneplay/status_line.h"
#include "tools/tuneplay/status_screen.h"

namespace tuneplay {

namespace {

using Clock = std::chrono::steady_clock;

// The program's main line looks at its keys and the loop count this often.
constexpr uint16_t kProgramPollMs = 20;
// The status line is redrawn this often (at most: only when it changed).
constexpr auto kDrawPeriod = std::chrono::milliseconds(50);

constexpr int kTerminalGoneExitCode = 1;

// BIOS key words' low byte: the character.
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kSpace = ' ';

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

// PlayTuneFile's result, handed from the program's thread to the host's as soon as it is known.
class StartResult {
 public:
  void Set(player::PlayResult result) {
    std::lock_guard lock(mutex_);
    result_ = result;
    known_.notify_all();
  }
  // Waits until the result is known, or the program has ended without one.
  std::optional<player::PlayResult> Wait(const host::ProgramThread& program) {
    std::unique_lock lock(mutex_);
    while (!result_ && !program.Finished()) known_.wait_for(lock, std::chrono::milliseconds(10));
    return result_;
  }
  std::optional<player::PlayResult> Get() const {
    std::lock_guard lock(mutex_);
    return result_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable known_;
  std::optional<player::PlayResult> result_;
};

// The little program that runs on the PC: start the tune, then wait, watching the keyboard
// through the BIOS and the loop count, until something ends it. Returning runs the exit hook.
void PlayProgram(platform::Machine& machine, player::Player& player, LoopWatch& watch,
                 const Options& options, const StopRequest& stop, StatusBoard& board,
                 StartResult& started) {
  player.InstallPlayer();
  const player::PlayResult result = player.PlayTuneFile(options.file, options.offset, options.size);
  started.Set(result);
  if (result != player::kTunePlays) return;
  watch.Start();
  FadeOutAfterLoops fade(player, watch, options.loops);
  // --seconds counts the music played from the tune's start: a pause stops the count.
  uint64_t played_ms = 0;
  for (;;) {
    board.Publish(ReadStatus(player, watch, options.loops, fade.Fading()));
    uint16_t step = kProgramPollMs;
    if (options.play_ms) {
      if (played_ms >= *options.play_ms) return;
      step = static_cast<uint16_t>(std::min<uint64_t>(step, *options.play_ms - played_ms));
    }
    machine.Delay(step);
    if (!player.PlayerPaused) played_ms += step;
    if (stop.Requested() || fade.Finished()) return;
    if (options.ticks && player.TicksFinished() >= *options.ticks) return;
    uint16_t key = 0;
    while (machine.BiosKeyWaiting(&key)) {
      machine.BiosReadKey();
      const uint8_t character = key & 0xFF;
      if (character == 'q' || character == 'Q' || character == kEscape) return;
      if (character == kSpace) player.PlayerPaused = !player.PlayerPaused;
    }
  }
}

// tuneplay's face: no picture, the music to the audio device, and with a terminal the status
// line out and the keys in; without one, a wait for the end. The terminal is taken over only
// once the machine that plays has said that the tune starts.
class StatusFrontEnd final : public host::LiveFrontEnd {
 public:
  // A stop that is no exit status of its own: the tune starts but there is nothing to hear it on.
  static constexpr int kNoAudioExitCode = -1;

  StatusFrontEnd(const Options& options, StopRequest& stop, const StatusBoard& board,
                 StartResult& started, bool have_audio)
      : options_(options), stop_(stop), board_(board), started_(started), have_audio_(have_audio) {}
  ~StatusFrontEnd() override {
    std::lock_guard lock(wake_mutex_);
    input_.reset();
    session_.reset();  // gives the terminal back
  }

  void OnRefresh(platform::Machine&, uint64_t) override {}  // no picture to show

  void TakeInput(platform::Machine& machine, const host::ProgramThread& program) override {
    const std::optional<player::PlayResult> result = started_.Wait(program);
    if (!result || *result != player::kTunePlays) return;
    if (!have_audio_) {
      stop_.Request(kNoAudioExitCode);
      return;
    }
    {
      std::lock_guard lock(wake_mutex_);
      session_ = host::TerminalSession::Open();
      if (session_ != nullptr) input_ = host::TerminalInput::Open(*session_);
      if (input_ == nullptr) session_.reset();
    }
    if (session_ != nullptr) {
      ShowStatus(machine, program);
      return;
    }
    std::printf("tuneplay: playing %s\n", options_.file.c_str());
    std::fflush(stdout);
    std::unique_lock lock(wake_mutex_);
    while (!program.Finished() && !stop_.Requested()) woken_.wait_for(lock, kDrawPeriod);
  }

  void Wake() override {
    std::lock_guard lock(wake_mutex_);
    if (input_ != nullptr) input_->Wake();
    woken_.notify_all();
  }

 private:
  void ShowStatus(platform::Machine& machine, const host::ProgramThread& program) {
    StatusScreen screen(*session_, "tuneplay  " + options_.file);
    const bool utf8 = TerminalSpeaksUtf8();
    std::vector<host::TerminalKey> keys;
    while (!program.Finished()) {
      if (const std::optional<Status> status = board_.Take()) {
        if (!screen.Show(FormatStatus(*status, utf8))) {
          stop_.Request(kTerminalGoneExitCode);
          return;
        }
      }
      keys.clear();
      if (!input_->Wait(Clock::now() + kDrawPeriod, keys)) {
        stop_.Request(kTerminalGoneExitCode);  // the terminal has hung up
        return;
      }
      for (const host::TerminalKey& key : keys) {
        if (key.kind == host::TerminalKey::Kind::kCtrlBreak) {
          stop_.Request(kSignalExitBase + SIGINT);  // raw mode: Ctrl-C comes in as a key
        } else {
          machine.PostKey(key.key_word);  // the program reads it through the BIOS
        }
      }
    }
  }

  const Options& options_;
  StopRequest& stop_;
  const StatusBoard& board_;
  StartResult& started_;
  const bool have_audio_;
  std::mutex wake_mutex_;
  std::condition_variable woken_;
  std::unique_ptr<host::TerminalSession> session_;
  std::unique_ptr<host::TerminalInput> input_;
};

}  // namespace

int PlayInRealTime(const Options& options) {
  // Signals from outside end the run through its normal path (the program returns, its exit
  // hook silences the chip, the terminal is given back).
  StopRequest stop;
  host::RealTimeRunner runner([&stop](int signal_number, platform::Machine*) {
    stop.Request(kSignalExitBase + signal_number);
  });

  platform::MachineConfig config;
  config.has_opl2 = options.has_chip;
  platform::Machine& machine = runner.CreateMachine(config);
  std::string no_audio_reason;
  const bool have_audio = runner.OpenAudio(no_audio_reason);

  player::Player player(machine);  // outlives the program: the exit hook runs after its main
  LoopWatch watch(player);
  machine.OnSafePoint([&watch] { watch.Observe(); });
  StatusBoard board;
  StartResult started;

  int program_exit_code = 0;
  {
    StatusFrontEnd front_end(options, stop, board, started, have_audio);
    program_exit_code = runner.Run(
        front_end, [&] { PlayProgram(machine, player, watch, options, stop, board, started); });
  }
  runner.ReportFatalError();

  const std::optional<player::PlayResult> result = started.Get();
  if (result && *result != player::kTunePlays) {
    return ResultFailure(options.file, *result, options.offset, options.size);
  }
  if (stop.ExitCode() == StatusFrontEnd::kNoAudioExitCode) {
    return Fail(kExitNotStarted, "no audio device to play on" +
                                     (no_audio_reason.empty() ? "" : " (" + no_audio_reason + ")"));
  }
  if (stop.Requested()) return stop.ExitCode();
  if (program_exit_code != 0) {
    return Fail(kExitNotStarted,
                "the program ended with exit code " + std::to_string(program_exit_code));
  }
  return kExitPlayed;
}

}  // namespace tuneplay
