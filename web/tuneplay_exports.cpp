// tuneplay.html's calls into the module: play a tune in real time with tuneplay's status line,
// Space to pause and q or Esc to stop (the program on the PC reads them through the BIOS, as
// tuneplay's does), and render it to a WAV file as `tuneplay --loops 1 --wav` does. Results and
// messages are tuneplay's own (tools/tuneplay/messages.h): the one line goes to standard error,
// which the page shows.
#include <emscripten.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "formats/wav.h"
#include "host/host_machine.h"
#include "platform/emu_time.h"
#include "platform/machine.h"
#include "platform/opl2/opl2_timing.h"
#include "platform/opl2/timed_chip.h"
#include "player/player.h"
#include "tools/tuneplay/fade_out.h"
#include "tools/tuneplay/loop_watch.h"
#include "tools/tuneplay/messages.h"
#include "tools/tuneplay/offline_run.h"
#include "tools/tuneplay/status_line.h"
#include "web/page_front_end.h"
#include "web/page_input.h"
#include "web/page_pace.h"
#include "web/wav_image.h"

namespace {

// The program's main line looks at its keys this often, as tuneplay's does.
constexpr uint16_t kProgramPollMs = 20;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kSpace = ' ';
constexpr char kWavPath[] = "/kyrn/out.wav";

bool stop_requested = false;  // the page's stop, taken in with its keys

EM_JS(void, PageStatus, (const char* line), { Module.kyrnHost.status(UTF8ToString(line)); });

// The little program that runs on the PC: start the tune, then wait, watching the keyboard
// through the BIOS, until a key or the page ends it. Returning runs the exit hook.
void PlayProgram(platform::Machine& machine, player::Player& player, tuneplay::LoopWatch& watch,
                 const std::string& path, std::optional<player::PlayResult>& started) {
  player.InstallPlayer();
  started = player.PlayTuneFile(path, 0, 0);
  if (*started != player::kTunePlays) return;
  watch.Start();
  tuneplay::FadeOutAfterLoops fade(player, watch, std::nullopt);
  for (;;) {
    PageStatus(tuneplay::FormatStatus(
                   tuneplay::ReadStatus(player, watch, std::nullopt, fade.Fading()), true)
                   .c_str());
    machine.Delay(kProgramPollMs);
    if (stop_requested) return;
    uint16_t key = 0;
    while (machine.BiosKeyWaiting(&key)) {
      machine.BiosReadKey();
      const uint8_t character = key & 0xFF;
      if (character == 'q' || character == 'Q' || character == kEscape) return;
      if (character == kSpace) player.PlayerPaused = !player.PlayerPaused;
    }
  }
}

}  // namespace

extern "C" {

// Plays the tune at `path` (in the module's file system) in real time until a key or the page's
// stop ends it (web/page_input.h); returns tuneplay's exit status.
EMSCRIPTEN_KEEPALIVE int kyrn_tune_play(const char* path, int no_chip) {
  platform::MachineConfig config;
  config.has_opl2 = no_chip == 0;
  platform::Machine machine(host::OnThisHost(config));
  player::Player player(machine);  // outlives the program: the exit hook runs after its main
  tuneplay::LoopWatch watch(player);
  machine.OnSafePoint([&watch] { watch.Observe(); });
  web::PageFrontEnd front_end(std::nullopt);
  stop_requested = false;
  web::PagePace pace(
      machine, web::PagePace::Kind::kRealTime, [&] { front_end.Flush(machine); },
      [&] { web::TakePageInput(machine, &stop_requested); });

  const std::string file = path;
  std::optional<player::PlayResult> started;
  const int exit_code = host::RunAttached(
      machine, front_end, [&] { PlayProgram(machine, player, watch, file, started); });
  front_end.Flush(machine);

  if (started && *started != player::kTunePlays) {
    return tuneplay::ResultFailure(file, *started, 0, 0);
  }
  if (exit_code != 0) {
    return tuneplay::Fail(tuneplay::kExitNotStarted,
                          "the program ended with exit code " + std::to_string(exit_code));
  }
  return tuneplay::kExitPlayed;
}

// tuneplay --loops 1 --wav: the tune offline until its order list has looped once and a 2 s
// fade has ended, rendered by our YM3812 at the native rate into /kyrn/out.wav: the span from
// the tune's start to the end of its playing, as OplRecorder::RenderSpan cuts it (its first
// sample the one the start lands on, round(length x rate) samples long). Returns tuneplay's exit
// status.
EMSCRIPTEN_KEEPALIVE int kyrn_tune_render_wav(const char* path, int no_chip) {
  tuneplay::Options options;
  options.file = path;
  options.loops = 1;
  options.has_chip = no_chip == 0;
  std::vector<platform::SampleWrite> writes;
  tuneplay::RunTaps taps;
  taps.opl_write = [&](uint8_t reg, uint8_t value, platform::EmuTime time) {
    writes.push_back({platform::opl2::SampleAt(time), reg, value});
  };
  const tuneplay::RunOutcome outcome = tuneplay::RunOffline(options, taps);
  if (outcome.result != player::kTunePlays) {
    return tuneplay::ResultFailure(options.file, outcome.result, 0, 0);
  }

  const uint64_t first = platform::opl2::SampleAt(outcome.start_time);
  const uint64_t length_ns = outcome.stop_time - outcome.start_time;
  const uint64_t count = (length_ns * formats::kNativeRateHeaderHz + platform::kNsPerSecond / 2) /
                         platform::kNsPerSecond;
  platform::TimedChip chip;
  chip.Queue(writes);
  std::vector<int16_t> samples(first + count);
  chip.Render(samples);
  samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(first));
  const std::vector<uint8_t> image = web::NativeWavImage(samples);
  std::ofstream out(kWavPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()),
            static_cast<std::streamsize>(image.size()));
  if (!out)
    return tuneplay::Fail(tuneplay::kExitNotStarted, std::string("cannot write ") + kWavPath);
  if (outcome.machine_exit_code != 0) {
    return tuneplay::Fail(tuneplay::kExitNotStarted, "the program ended with exit code " +
                                                         std::to_string(outcome.machine_exit_code));
  }
  return tuneplay::kExitPlayed;
}

}  // extern "C"
