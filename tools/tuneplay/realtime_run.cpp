#include "tools/tuneplay/realtime_run.h"

#include <langinfo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "formats/printable_text.h"
#include "host/audio/audio_device.h"
#include "host/failure_reason.h"
#include "host/signal_watcher.h"
#include "host/terminal/terminal_cells.h"
#include "host/terminal/terminal_input.h"
#include "host/terminal/terminal_session.h"
#include "playback/key_map.h"
#include "playback/level_meter.h"
#include "playback/live_playback.h"
#include "playback/messages.h"
#include "playback/status_line.h"
#include "tools/common/tool_main.h"
#include "tools/tuneplay/live_views.h"
#include "tools/tuneplay/status_board.h"
#include "tools/tuneplay/status_screen.h"

namespace tuneplay {

namespace {

using Clock = std::chrono::steady_clock;
using host::FailureText;
using playback::Fail;
using playback::kExitNotStarted;
using playback::kExitPlayed;
using playback::LoopWatch;
using playback::ReadStatus;
using playback::Seeker;
using playback::Status;
using playback::StatusFields;
using tools_common::kSignalExitBase;

// After the end, the last sound rendered is still on its way to the ear: it is let out (the
// block rendered last, and the one before it in the device) before the device closes.
constexpr auto kDrainMargin = std::chrono::milliseconds(20);
// The plain lines' loop is woken by every change it shows (a FILE, the end, a signal); it looks
// on its own this seldom, should a wake ever be missed.
constexpr auto kPlainWait = std::chrono::milliseconds(1'000);

constexpr int kTerminalGoneExitCode = 1;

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

// The run ends at the first of these: the playing ends, a key or a signal asks for the end.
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

// Wakes the host's loop from any thread: the terminal's input wait when there is one, else the
// plain lines' condition variable.
class Waker {
 public:
  void Wake() {
    std::lock_guard lock(mutex_);
    if (input_ != nullptr) input_->Wake();
    woken_.notify_all();
  }
  void UseInput(host::TerminalInput* input) {
    std::lock_guard lock(mutex_);
    input_ = input;
  }
  // Waits for a wake or `most`, whichever comes first, unless `done` already holds.
  template <typename Done>
  void Wait(std::chrono::milliseconds most, Done done) {
    std::unique_lock lock(mutex_);
    if (!done()) woken_.wait_for(lock, most);
  }

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  host::TerminalInput* input_ = nullptr;
};

std::vector<playback::SessionTune> TunesOf(const Options& options) {
  std::vector<playback::SessionTune> tunes;
  for (const std::string& file : options.files) {
    tunes.push_back(
        {options.inputs, {file, options.OffsetOf(file), options.size}, options.has_chip});
  }
  return tunes;
}

playback::LiveBounds LiveBoundsOf(const Options& options) {
  return {options.loops, options.ticks, options.play_ms};
}

// The heard mix as the views see it: the mute keys' mask, the channels measured for the meters.
class LiveMix final : public ChannelMix {
 public:
  explicit LiveMix(playback::LivePlayback& live) : live_(live) {}
  void SetMuted(uint16_t mask) override { live_.SetMutedChannels(mask); }
  void MeasureChannels(bool on) override { live_.TapChannels(on); }

 private:
  playback::LivePlayback& live_;
};

// The status line, the views, the keys and the title on the terminal's alternate screen until
// the playing ends or a stop is asked for.
void ShowStatus(const Options& options, host::TerminalSession& session, host::TerminalInput& input,
                StatusBoard& board, playback::LivePlayback& live, StopRequest& stop) {
  StatusScreen screen(session, "tuneplay  " + formats::Printable(options.file),
                      host::ColoursForText());
  const bool utf8 = TerminalSpeaksUtf8();
  LiveMix mix(live);
  LiveViews views(options.view, &mix, utf8);
  std::vector<host::TerminalKey> keys;
  std::string file;
  Clock::time_point next_draw = Clock::now();
  Clock::time_point last_draw = next_draw;
  while (!live.Finished() && !stop.Requested()) {
    const Clock::time_point now = Clock::now();
    if (now >= next_draw) {
      const double seconds = std::chrono::duration<double>(now - last_draw).count();
      last_draw = now;
      next_draw = now + views.DrawPeriod();
      // As heard: the line, the views, a pause and the next FILE show when their sound comes.
      if (const std::optional<Status> status = board.TakeHeard(file)) {
        screen.SetTitle("tuneplay  " + formats::Printable(file));
        const auto paint = [&](host::TerminalCells& cells) {
          views.Paint(cells, *status, seconds);
        };
        if (!screen.Show(StatusFields(*status, utf8), paint)) {
          stop.Request(kTerminalGoneExitCode);
          return;
        }
      }
    }
    keys.clear();
    if (!input.Wait(next_draw, keys)) {
      stop.Request(kTerminalGoneExitCode);  // the terminal has hung up
      return;
    }
    for (const host::TerminalKey& key : keys) {
      if (key.kind == host::TerminalKey::Kind::kCtrlBreak) {
        stop.Request(kSignalExitBase + SIGINT);  // raw mode: Ctrl-C comes in as a key
      } else if (views.Key(key.key_word)) {
        continue;  // the views' own keys stay on the host
      } else if (const std::optional<playback::LiveCommand> command =
                     playback::CommandForKey(key.key_word)) {
        live.Post(*command);
      }
    }
  }
}

// Without a terminal: one plain line for each FILE as it starts to play, asleep in between.
void ShowPlainLines(StatusBoard& board, playback::LivePlayback& live, const StopRequest& stop,
                    Waker& waker) {
  std::string shown;
  std::string file;
  const auto over = [&] { return live.Finished() || stop.Requested(); };
  while (!over()) {
    if (board.Take(file) && file != shown) {
      std::printf("tuneplay: playing %s\n", formats::Printable(file).c_str());
      std::fflush(stdout);
      shown = file;
      continue;
    }
    waker.Wait(kPlainWait, [&] { return over() || (board.Take(file) && file != shown); });
  }
}

}  // namespace

int PlayInRealTime(const Options& options) {
  // Made before any other thread (SDL's audio thread among them): signals from outside end the
  // run through its normal path, which gives the terminal back.
  StopRequest stop;
  Waker waker;
  host::SignalWatcher signals([&stop, &waker](int signal_number) {
    stop.Request(kSignalExitBase + signal_number);
    waker.Wake();
  });

  std::string no_audio_reason;
  std::unique_ptr<host::AudioDevice> device =
      host::AudioDevice::Open(host::AudioDevice::Buffering::kMusicOnly, no_audio_reason);
  const bool have_audio = device != nullptr;
  const auto rate = static_cast<uint32_t>(have_audio ? device->Rate() : 0);
  // A block rendered now is heard once the one in the device has played.
  const Clock::duration latency = have_audio ? device->BufferDuration() : Clock::duration{};

  StatusBoard board;  // each status is published with the time its sound is heard
  Failures failures;
  playback::LivePlayback::Listeners listeners;
  // The tunes' bytes for the pattern view, each copied once its FILE plays (on the render's
  // thread, which alone touches them).
  std::vector<std::shared_ptr<const std::vector<uint8_t>>> tune_bytes(options.files.size());
  listeners.failed = [&](size_t index, player::PlayResult result) {
    const std::string& file = options.files[index];
    failures.Add(FailureText(*options.inputs, file, result, options.OffsetOf(file), options.size));
  };
  listeners.rendered = [&](const playback::Session& session, size_t index,
                           Clock::time_point heard_at) {
    Status status = ReadStatus(session.Player(), session.Watch(), session.TickRate(), options.loops,
                               session.Position().fading);
    if (options.files.size() > 1) {
      status.file_number = static_cast<uint16_t>(index + 1);
      status.file_count = static_cast<uint16_t>(options.files.size());
    }
    if (tune_bytes[index] == nullptr) {
      const std::span<const uint8_t> tune = session.Player().Replay().TuneBase;
      tune_bytes[index] = std::make_shared<const std::vector<uint8_t>>(tune.begin(), tune.end());
    }
    status.tune = tune_bytes[index];
    // Each channel's own output in the sound just rendered, for the meters.
    const auto peaks = playback::ChannelPeaksOf(session.ChannelSamples());
    for (size_t channel = 0; channel < peaks.size(); ++channel) {
      status.channels[channel].peak = peaks[channel];
    }
    board.Publish(status, options.files[index], heard_at);
  };
  listeners.ended = [&waker] { waker.Wake(); };
  playback::LivePlayback live(TunesOf(options), LiveBoundsOf(options), rate, latency, listeners);
  board.OnNewFile([&waker] { waker.Wake(); });

  const bool any_started = live.Begin();
  if (any_started && have_audio) {
    device->Start([&live](std::span<float> out) { live.Render(out); });
    std::unique_ptr<host::TerminalSession> session;
    std::unique_ptr<host::TerminalInput> input;
    if (TerminalCanMoveTheCursor()) {
      session = host::TerminalSession::Open();
      if (session != nullptr) input = host::TerminalInput::Open(*session);
    }
    if (input != nullptr) {
      waker.UseInput(input.get());
      ShowStatus(options, *session, *input, board, live, stop);
      waker.UseInput(nullptr);
    } else {
      ShowPlainLines(board, live, stop, waker);
    }
    live.Post(playback::LiveCommand::kQuit);
    std::this_thread::sleep_for(2 * latency + kDrainMargin);
    device.reset();
    input.reset();
    session.reset();  // gives the terminal back
  }
  device.reset();
  board.OnNewFile(nullptr);

  // The FILEs that did not start, now that the terminal is the shell's again.
  const std::vector<std::string> failed = failures.Lines();
  for (const std::string& line : failed) Fail(kExitNotStarted, line);
  if (!any_started) return kExitNotStarted;
  if (!have_audio) {
    return Fail(kExitNotStarted, "no audio device to play on" +
                                     (no_audio_reason.empty() ? "" : " (" + no_audio_reason + ")"));
  }
  if (stop.Requested()) return stop.ExitCode();
  return failed.empty() ? kExitPlayed : kExitNotStarted;
}

}  // namespace tuneplay
