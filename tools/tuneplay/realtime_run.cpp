#include "tools/tuneplay/realtime_run.h"

#include <langinfo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "formats/printable_text.h"
#include "host/failure_reason.h"
#include "host/live_front_end.h"
#include "host/program_thread.h"
#include "host/realtime_runner.h"
#include "host/terminal_input.h"
#include "host/terminal_session.h"
#include "platform/machine.h"
#include "playback/fade_out.h"
#include "playback/loop_watch.h"
#include "playback/messages.h"
#include "playback/seeker.h"
#include "playback/status_line.h"
#include "playback/tick_rate.h"
#include "player/player.h"
#include "tools/common/tool_main.h"
#include "tools/tuneplay/status_board.h"
#include "tools/tuneplay/status_screen.h"

namespace tuneplay {

namespace {

using Clock = std::chrono::steady_clock;
using host::FailureText;
using playback::Fail;
using playback::FadeOutAfterLoops;
using playback::kExitNotStarted;
using playback::kExitPlayed;
using playback::ReadStatus;
using playback::Status;
using playback::StatusFields;
using tools_common::kSignalExitBase;
using playback::LoopWatch;
using playback::Seeker;
using playback::TickRate;

// The program's main line idles until the timer's next tick or a key (each a wake of the
// program's thread it has anyway) and looks at its keys, the loop count and its bounds then;
// at the latest after this long, longer than the slowest timer's 55 ms between ticks.
constexpr uint16_t kMostIdleMs = 100;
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

// A terminal that says it is "dumb" (TERM=dumb, or no TERM at all: Emacs' shell, a CI log) has
// no alternate screen and no cursor motion: it gets the plain lines, as less and vim judge it.
bool TerminalCanMoveTheCursor() {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

// The FILEs that did not start, one message line each, said once the terminal is given back.
class Failures {
 public:
  void Add(const std::string& line) {
    std::lock_guard lock(mutex_);
    if (std::find(lines_.begin(), lines_.end(), line) == lines_.end()) lines_.push_back(line);
  }
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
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

// How the playing of one FILE ended.
enum class TuneEnd : uint8_t { kBound, kNext, kPrevious, kQuit };

// The volume keys' step of MasterVolume (0..64).
constexpr uint8_t kVolumeStep = 4;
constexpr uint8_t kLoudest = 64;

// BIOS key words' high byte for the cursor keys, whose low byte is 0 (or 0xE0 from the grey
// cursor block).
constexpr uint8_t kUpScan = 0x48;
constexpr uint8_t kDownScan = 0x50;
constexpr uint8_t kLeftScan = 0x4B;
constexpr uint8_t kRightScan = 0x4D;

// Plays the tune that has just started until a bound (--seconds, --ticks, the loops' fade), a
// key or a stop ends it. `volume` is the listener's MasterVolume, kept from tune to tune.
TuneEnd PlayStartedTune(platform::Machine& machine, player::Player& player, LoopWatch& watch,
                        const Options& options, const StopRequest& stop, StatusBoard& board,
                        const std::string& file, size_t file_index, uint8_t& volume) {
  player.FadeSpeed = 0;  // a fade of the tune before does not go on into this one
  player.MasterVolume = volume;
  watch.Start();
  Seeker seeker(machine, player, watch, {file, options.OffsetOf(file), options.size});
  seeker.Started();
  FadeOutAfterLoops fade(machine, player, watch, options.loops);
  // --seconds counts the music played from the tune's start: a pause stops the count, a seek
  // moves it to the tick sought.
  platform::EmuTime played_ns = 0;
  const auto played_from_ticks = [&] {
    played_ns = static_cast<platform::EmuTime>(watch.TicksPlayed() * 1e9 / TickRate(machine));
  };
  for (;;) {
    Status status = ReadStatus(player, watch, TickRate(machine), options.loops, fade.Fading());
    if (options.files.size() > 1) {
      status.file_number = static_cast<uint16_t>(file_index + 1);
      status.file_count = static_cast<uint16_t>(options.files.size());
    }
    board.Publish(status, file);
    uint16_t most_ms = kMostIdleMs;
    if (options.play_ms) {
      const platform::EmuTime bound_ns = *options.play_ms * platform::kNsPerMs;
      if (played_ns >= bound_ns) return TuneEnd::kBound;
      const platform::EmuTime left_ms =
          (bound_ns - played_ns + platform::kNsPerMs - 1) / platform::kNsPerMs;
      most_ms = static_cast<uint16_t>(std::min<platform::EmuTime>(most_ms, left_ms));
    }
    const platform::EmuTime idled = machine.Idle(most_ms);
    if (!player.PlayerPaused) played_ns += idled;
    seeker.Note();
    if (stop.Requested()) return TuneEnd::kQuit;
    if (fade.Finished()) return TuneEnd::kBound;
    if (options.ticks && watch.TicksPlayed() >= *options.ticks) return TuneEnd::kBound;
    uint16_t key = 0;
    while (machine.BiosKeyWaiting(&key)) {
      machine.BiosReadKey();
      const uint8_t character = key & 0xFF;
      const uint8_t scan = key >> 8;
      if (character == 0 || character == 0xE0) {
        // A seek while paused would wait for ticks that never come.
        if (player.PlayerPaused || fade.Fading()) continue;
        const uint64_t now = watch.TicksPlayed();
        if (scan == kRightScan) {
          seeker.RunTicks(seeker.SecondsTicks());
        } else if (scan == kUpScan) {
          seeker.RunUntilNextEntry();
        } else if (scan == kLeftScan || scan == kDownScan) {
          const uint64_t target =
              scan == kLeftScan ? (now > seeker.SecondsTicks() ? now - seeker.SecondsTicks() : 0)
                                : seeker.PreviousEntryStart();
          if (!seeker.Restart(target, volume)) return TuneEnd::kNext;
        }
        played_from_ticks();
        continue;
      }
      switch (character) {
        case 'q':
        case 'Q':
        case kEscape:
          return TuneEnd::kQuit;
        case kSpace:
          player.PlayerPaused = !player.PlayerPaused;
          break;
        case 'n':
        case 'N':
          return TuneEnd::kNext;
        case 'p':
        case 'P':
          return TuneEnd::kPrevious;
        case '+':
        case '=':
          volume = static_cast<uint8_t>(std::min<int>(kLoudest, volume + kVolumeStep));
          player.MasterVolume = volume;
          break;
        case '-':
        case '_':
          volume = static_cast<uint8_t>(std::max<int>(0, volume - kVolumeStep));
          player.MasterVolume = volume;
          break;
        default:
          break;
      }
    }
  }
}

// The little program that runs on the PC: start each FILE in turn (n and p move on and back),
// playing it until something ends it; a FILE that does not start is passed over, its message
// kept for the end. Returning runs the exit hook.
void PlayProgram(platform::Machine& machine, player::Player& player, LoopWatch& watch,
                 const Options& options, const StopRequest& stop, StatusBoard& board,
                 StartResult& started, Failures& failures) {
  player.InstallPlayer();
  uint8_t volume = kLoudest;
  bool any_started = false;
  player::PlayResult last_failure = player::kTunePlays;
  size_t index = 0;
  while (index < options.files.size() && !stop.Requested()) {
    const std::string& file = options.files[index];
    const int32_t offset = options.OffsetOf(file);
    const player::PlayResult result = player.PlayTuneFile(file, offset, options.size);
    if (result != player::kTunePlays) {
      failures.Add(FailureText(*options.inputs, file, result, offset, options.size));
      last_failure = result;
      ++index;
      continue;
    }
    if (!any_started) started.Set(player::kTunePlays);
    any_started = true;
    const TuneEnd end =
        PlayStartedTune(machine, player, watch, options, stop, board, file, index, volume);
    if (end == TuneEnd::kQuit) return;
    if (end == TuneEnd::kPrevious) {
      index = index == 0 ? 0 : index - 1;
    } else {
      ++index;
    }
  }
  if (!any_started) started.Set(last_failure);
}

// tuneplay's face: no picture, the music to the audio device, and with a terminal the status
// line out and the keys in; without one, a wait for the end. The terminal is taken over only
// once the machine that plays has said that the tune starts.
class StatusFrontEnd final : public host::LiveFrontEnd {
 public:
  // A stop that is no exit status of its own: the tune starts but there is nothing to hear it on.
  static constexpr int kNoAudioExitCode = -1;

  StatusFrontEnd(const Options& options, StopRequest& stop, StatusBoard& board,
                 StartResult& started, bool have_audio)
      : options_(options), stop_(stop), board_(board), started_(started), have_audio_(have_audio) {}
  ~StatusFrontEnd() override {
    std::lock_guard lock(wake_mutex_);
    input_.reset();
    session_.reset();  // gives the terminal back
  }

  // No picture to show: no retrace observer, so the program's waits wake only for the timer.
  bool WantsRefreshes() const override { return false; }
  void OnRefresh(platform::Machine&, uint64_t) override {}

  void TakeInput(platform::Machine& machine, const host::ProgramThread& program) override {
    const std::optional<player::PlayResult> result = started_.Wait(program);
    if (!result || *result != player::kTunePlays) return;
    if (!have_audio_) {
      stop_.Request(kNoAudioExitCode);
      return;
    }
    if (TerminalCanMoveTheCursor()) {
      std::lock_guard lock(wake_mutex_);
      session_ = host::TerminalSession::Open();
      if (session_ != nullptr) input_ = host::TerminalInput::Open(*session_);
      if (input_ == nullptr) session_.reset();
    }
    if (session_ != nullptr) {
      ShowStatus(machine, program);
      return;
    }
    // One plain line for each FILE as it starts; asleep in between until the board has another
    // FILE or the program ends (both wake this loop).
    std::string shown;
    std::unique_lock lock(wake_mutex_);
    while (!program.Finished() && !stop_.Requested()) {
      std::string file;
      if (board_.Take(file) && file != shown) {
        std::printf("tuneplay: playing %s\n", formats::Printable(file).c_str());
        std::fflush(stdout);
        shown = file;
        continue;
      }
      woken_.wait(lock);
    }
  }

  void Wake() override {
    std::lock_guard lock(wake_mutex_);
    if (input_ != nullptr) input_->Wake();
    woken_.notify_all();
  }

 private:
  void ShowStatus(platform::Machine& machine, const host::ProgramThread& program) {
    StatusScreen screen(*session_, "tuneplay  " + formats::Printable(options_.file));
    const bool utf8 = TerminalSpeaksUtf8();
    std::vector<host::TerminalKey> keys;
    std::string file;
    while (!program.Finished()) {
      // As heard: the line, a pause and the next FILE show when their sound comes.
      if (const std::optional<Status> status = board_.TakeHeard(file)) {
        screen.SetTitle("tuneplay  " + formats::Printable(file));
        if (!screen.Show(StatusFields(*status, utf8))) {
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
  StatusBoard& board_;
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
  config.files = options.inputs;
  platform::Machine& machine = runner.CreateMachine(config);
  std::string no_audio_reason;
  // Music with no picture to keep in step with: the longer buffers wake the audio thread half as
  // often.
  const bool have_audio =
      runner.OpenAudio(no_audio_reason, host::AudioOutput::Buffering::kMusicOnly);

  player::Player player(machine);  // outlives the program: the exit hook runs after its main
  LoopWatch watch(player);
  machine.OnSafePoint([&watch] { watch.Observe(); });
  StatusBoard board(std::chrono::duration_cast<StatusBoard::Clock::duration>(
      std::chrono::duration<double, std::milli>(runner.AudioLatencyMs())));
  StartResult started;
  Failures failures;

  int program_exit_code = 0;
  {
    StatusFrontEnd front_end(options, stop, board, started, have_audio);
    board.OnNewFile([&front_end] { front_end.Wake(); });
    program_exit_code = runner.Run(front_end, [&] {
      PlayProgram(machine, player, watch, options, stop, board, started, failures);
    });
    board.OnNewFile(nullptr);
  }
  runner.ReportFatalError();

  // The FILEs that did not start, now that the terminal is the shell's again.
  const std::vector<std::string> failed = failures.Lines();
  for (const std::string& line : failed) Fail(kExitNotStarted, line);
  const std::optional<player::PlayResult> result = started.Get();
  if (result && *result != player::kTunePlays) return kExitNotStarted;
  if (stop.ExitCode() == StatusFrontEnd::kNoAudioExitCode) {
    return Fail(kExitNotStarted, "no audio device to play on" +
                                     (no_audio_reason.empty() ? "" : " (" + no_audio_reason + ")"));
  }
  if (stop.Requested()) return stop.ExitCode();
  if (program_exit_code != 0) {
    return Fail(kExitNotStarted,
                "the program ended with exit code " + std::to_string(program_exit_code));
  }
  return failed.empty() ? kExitPlayed : kExitNotStarted;
}

}  // namespace tuneplay
