// tuneplay.html's calls into the module: play a tune in real time with tuneplay's status line and
// its keys in a terminal (Space pauses, q or Esc stops, + and - move the volume, the cursor keys
// seek, n and p go on to the next and previous file; the program on the PC reads them through
// the BIOS, as tuneplay's does), and render it to a WAV file as `tuneplay --loops 1 --wav` does.
// Results and messages are tuneplay's own (playback/messages.h): the one line goes to
// standard error, which the page shows.
#include <emscripten.h>

#include <algorithm>
#include <csignal>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "formats/wav.h"
#include "host/failure_reason.h"
#include "host/host_file_system.h"
#include "host/host_machine.h"
#include "platform/emu_time.h"
#include "platform/machine.h"
#include "platform/opl2/opl2_timing.h"
#include "platform/opl2/timed_chip.h"
#include "playback/fade_out.h"
#include "playback/loop_watch.h"
#include "playback/messages.h"
#include "playback/status_line.h"
#include "playback/tick_rate.h"
#include "player/player.h"
#include "tools/common/tool_main.h"
#include "tools/tuneplay/offline_run.h"
#include "web/page_front_end.h"
#include "web/page_input.h"
#include "web/page_pace.h"
#include "web/page_seek.h"
#include "web/sliced_render.h"
#include "web/wav_image.h"
#include "web/wav_limit.h"

namespace {

// The program's main line looks at its keys this often, as tuneplay's does.
constexpr uint16_t kProgramPollMs = 20;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kSpace = ' ';

bool stop_requested = false;  // the page's stop, taken in with its keys

EM_JS(void, PageStatus, (const char* line), { Module.kyrnHost.status(UTF8ToString(line)); });
// The WAV file, copied out of the module's memory for the page's download.
EM_JS(void, PageWav, (const uint8_t* bytes, int size),
      { Module.kyrnHost.wav(HEAPU8.slice(bytes, bytes + size)); });

// M:SS.s of emulated time, for the render's progress line.
std::string MusicClock(platform::EmuTime span_ns) {
  const uint64_t tenths = span_ns / (platform::kNsPerSecond / 10);
  const uint64_t seconds = tenths / 10;
  return std::to_string(seconds / 60) + ":" + (seconds % 60 < 10 ? "0" : "") +
         std::to_string(seconds % 60) + "." + std::to_string(tenths % 10);
}

// How the playing of one tune ended, for the page's n and p over several files.
enum class TuneEnd : int { kQuit = 0, kNext = 1, kPrevious = 2 };

constexpr uint8_t kVolumeStep = 4;  // the volume keys' step of MasterVolume (0..64)
constexpr uint8_t kLoudest = 64;

TuneEnd last_end = TuneEnd::kQuit;
uint8_t volume = kLoudest;  // the listener's MasterVolume, kept from tune to tune

// The little program that runs on the PC: start the tune, then wait, watching the keyboard
// through the BIOS, until a key or the page ends it, with tuneplay's keys. Returning runs the
// exit hook.
void PlayProgram(platform::Machine& machine, player::Player& player, playback::LoopWatch& watch,
                 web::PagePace& pace, web::PageFrontEnd& front_end, const std::string& path,
                 std::optional<player::PlayResult>& started) {
  player.InstallPlayer();
  started = player.PlayTuneFile(path, 0, 0);
  if (*started != player::kTunePlays) return;
  player.MasterVolume = volume;
  watch.Start();
  web::PageSeeker seeker(machine, player, watch, path, playback::TickRate(machine));
  playback::FadeOutAfterLoops fade(machine, player, watch, std::nullopt);
  for (;;) {
    PageStatus(
        playback::FormatStatus(playback::ReadStatus(player, watch, playback::TickRate(machine),
                                                    std::nullopt, fade.Fading()),
                               true)
            .c_str());
    machine.Delay(kProgramPollMs);
    seeker.Note();
    if (stop_requested) return;
    uint16_t key = 0;
    while (machine.BiosKeyWaiting(&key)) {
      machine.BiosReadKey();
      const uint8_t character = key & 0xFF;
      if (character == 0 || character == 0xE0) {
        // A seek while paused would wait for ticks that never come.
        if (player.PlayerPaused || fade.Fading()) continue;
        auto outcome = web::PageSeeker<playback::LoopWatch>::Outcome::kNoSeek;
        pace.Skip([&] { outcome = seeker.Key(key >> 8, volume); });
        front_end.Skipped(machine);
        if (outcome == web::PageSeeker<playback::LoopWatch>::Outcome::kTuneGone) {
          last_end = TuneEnd::kNext;
          return;
        }
        continue;
      }
      switch (character) {
        case 'q':
        case 'Q':
        case kEscape:
          return;
        case kSpace:
          player.PlayerPaused = !player.PlayerPaused;
          break;
        case 'n':
        case 'N':
          last_end = TuneEnd::kNext;
          return;
        case 'p':
        case 'P':
          last_end = TuneEnd::kPrevious;
          return;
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

}  // namespace

extern "C" {

// Plays the tune at `path` (in the module's file system) in real time until a key or the page's
// stop ends it (web/page_input.h); returns tuneplay's exit status. kyrn_tune_end() then says
// whether n or p ended it.
EMSCRIPTEN_KEEPALIVE int kyrn_tune_play(const char* path, int no_chip) {
  last_end = TuneEnd::kQuit;
  platform::MachineConfig config;
  config.has_opl2 = no_chip == 0;
  platform::Machine machine(host::OnThisHost(config));
  player::Player player(machine);  // outlives the program: the exit hook runs after its main
  playback::LoopWatch watch(player);
  machine.OnSafePoint([&watch] { watch.Observe(); });
  web::PageFrontEnd front_end(std::nullopt);
  stop_requested = false;
  web::PagePace pace(
      machine, web::PagePace::Kind::kRealTime, [&] { front_end.Flush(machine); },
      [&] { web::TakePageInput(&machine, &stop_requested); });

  const std::string file = path;
  std::optional<player::PlayResult> started;
  const int exit_code = host::RunAttached(machine, front_end, [&] {
    PlayProgram(machine, player, watch, pace, front_end, file, started);
  });
  front_end.Flush(machine);

  if (started && *started != player::kTunePlays) {
    host::HostFileSystem files;  // the page's own files, where the tune was put
    return playback::Fail(playback::kExitNotStarted,
                          host::FailureText(files, file, *started, 0, 0));
  }
  if (exit_code != 0) {
    return playback::Fail(playback::kExitNotStarted,
                          "the program ended with exit code " + std::to_string(exit_code));
  }
  return playback::kExitPlayed;
}

// How the last kyrn_tune_play ended: 0 q, Esc or the page's stop; 1 n (or the tune, started
// again by a seek back, no longer starts); 2 p.
EMSCRIPTEN_KEEPALIVE int kyrn_tune_end() {
  return static_cast<int>(last_end);
}

// tuneplay --loops 1 --wav: the tune offline until its order list has looped once and a 2 s
// fade has ended, rendered by our YM3812 at the native rate: the span from the tune's start to
// the end of its playing, as OplRecorder::RenderSpan cuts it (its first sample the one the start
// lands on, round(length x rate) samples long), handed to the page whole. The offline run goes no
// further than the page's WAV limit holds (web/wav_limit.h): a tune that has not looped and faded
// by then is refused before a sample is made. Both the run and the render give the thread back
// every 40 ms with a progress line, and the page's stop ends them. Returns tuneplay's exit status
// (130 when stopped).
EMSCRIPTEN_KEEPALIVE int kyrn_tune_render_wav(const char* path, int no_chip) {
  constexpr int kStoppedExitCode = tools_common::kSignalExitBase + SIGINT;  // as Ctrl-C stops it
  tuneplay::Options options;
  options.file = path;
  options.loops = 1;
  options.has_chip = no_chip == 0;
  const uint64_t most_samples = web::MostWavSamples(web::kPageWavLimitBytes);
  const uint64_t bound_ms = most_samples * 1000 / formats::kNativeRateHeaderHz + 1;
  options.play_ms = bound_ms;

  std::vector<platform::SampleWrite> writes;
  platform::EmuTime music_time = 0;
  platform::EmuTime start_time = 0;
  web::Slices run_slices([&] {
    return "rendering WAV: playing it through, " + MusicClock(music_time - start_time) + " so far";
  });
  tuneplay::RunTaps taps;
  taps.started = [&] { start_time = music_time; };
  taps.opl_write = [&](uint8_t reg, uint8_t value, platform::EmuTime time) {
    writes.push_back({platform::opl2::SampleAt(time), reg, value});
    music_time = time;
    run_slices.Between();
  };
  const tuneplay::RunOutcome outcome = tuneplay::RunOffline(options, taps);
  web::ShowProgress("");
  if (outcome.result != player::kTunePlays) {
    host::HostFileSystem files;
    return playback::Fail(playback::kExitNotStarted,
                          host::FailureText(files, options.file, outcome.result, 0, 0));
  }
  const std::string stopped = options.file + ": stopped; no WAV made";
  if (run_slices.Stopped()) return playback::Fail(kStoppedExitCode, stopped);
  if (outcome.machine_exit_code != 0) {
    return playback::Fail(playback::kExitNotStarted, "the program ended with exit code " +
                                                         std::to_string(outcome.machine_exit_code));
  }

  const uint64_t first = platform::opl2::SampleAt(outcome.start_time);
  const uint64_t length_ns = outcome.stop_time - outcome.start_time;
  const uint64_t count = (length_ns * formats::kNativeRateHeaderHz + platform::kNsPerSecond / 2) /
                         platform::kNsPerSecond;
  const bool bound_reached = length_ns >= bound_ms * platform::kNsPerMs;
  if (const std::string past =
          web::WavPastLimit(bound_reached ? most_samples + 1 : count, web::kPageWavLimitBytes);
      !past.empty()) {
    return playback::Fail(playback::kExitNotStarted, options.file + ": not rendered: " + past);
  }

  uint64_t rendered = 0;
  web::Slices render_slices([&] {
    return "rendering WAV: " +
           MusicClock(rendered * platform::kNsPerSecond / formats::kNativeRateHeaderHz) + " of " +
           MusicClock(length_ns) + " (" +
           std::to_string(count == 0 ? 100 : rendered * 100 / count) + "%)";
  });
  std::vector<uint8_t> image;
  try {
    image = web::NativeWavHeader(count);
    image.reserve(web::NativeWavBytes(count));
  } catch (const std::bad_alloc&) {
    return playback::Fail(playback::kExitNotStarted,
                          options.file + ": not rendered: out of memory");
  }
  const bool done = web::RenderWavInSlices(writes, first, count, render_slices, rendered, image);
  web::ShowProgress("");
  if (!done) return playback::Fail(kStoppedExitCode, stopped);
  PageWav(image.data(), static_cast<int>(image.size()));
  return playback::kExitPlayed;
}

}  // extern "C"
