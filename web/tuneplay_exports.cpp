// tuneplay.html's calls into the module: tuneplay's playback on the playback layer, as the
// command line's.
//
//   playing: kyrn_tune_add for each file, kyrn_tune_play, then kyrn_tune_play_for each
//            animation frame (the next samples at the AudioContext's rate, and the status line)
//            and kyrn_tune_key for each key (tuneplay's keys, playback/key_map.h), until
//            kyrn_tune_finished; kyrn_tune_close. The tunes play one after another in a
//            playback::LivePlayback, as in tuneplay's real-time mode.
//   the WAV: kyrn_wav_begin, then kyrn_wav_step (40 ms of the page's time each, the thread given
//            back between them) until kyrn_tune_result is no longer -1, or kyrn_wav_stop. The WAV
//            is what `tuneplay --loops 1 --wav` writes: a playback::Session with the same bounds.
//
// The page drives both from its own loop, so no call waits inside the module. A call that plays
// hands the turn to the session's program fiber and takes it back before it returns, which loses
// the value it returns (web/program_fiber.cpp): results come through kyrn_tune_result instead.
// Results and messages are tuneplay's own (playback/messages.h): the one line goes to standard
// error, which the page shows.
#include <emscripten.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "formats/wav.h"
#include "formats/wav_header.h"
#include "host/exit_status.h"
#include "host/failure_reason.h"
#include "host/host_file_system.h"
#include "platform/emu_time.h"
#include "playback/key_map.h"
#include "playback/live_playback.h"
#include "playback/messages.h"
#include "playback/session.h"
#include "playback/status_line.h"
#include "player/play_result.h"
#include "web/dom_keys.h"
#include "web/wav_limit.h"

namespace {

constexpr int kRunning = -1;  // kyrn_tune_result while a WAV is being made
// The page's stop of a render, as Ctrl-C stops tuneplay.
constexpr int kStoppedExitCode = host::kSignalExitBase + SIGINT;
// The most one kyrn_tune_play_for makes: a tenth of a second, as a slice of the intro's page at
// the most (web/page_pace.cpp), so that a page that was away goes on where it stopped.
constexpr int kMostFramesAtOnceDivisor = 10;
// The WAV's work between two gives of the thread, and its step.
constexpr double kSliceMs = 40;
constexpr uint64_t kSamplesPerStep = formats::kNativeRateHeaderHz;

EM_JS(void, PageStatus, (const char* line), { Module.kyrnHost.status(UTF8ToString(line)); });
EM_JS(void, PageKeys, (const char* line), { Module.kyrnHost.keys(UTF8ToString(line)); });
EM_JS(void, TuneSound, (const float* samples, int count),
      { Module.kyrnHost.sound(HEAPF32.subarray(samples >> 2, (samples >> 2) + count)); });
EM_JS(void, TuneStarted, (int index), { Module.kyrnHost.started(index); });
EM_JS(void, PageProgress, (const char* line), { Module.kyrnHost.progress(UTF8ToString(line)); });
// The WAV file, copied out of the module's memory for the page's download.
EM_JS(void, PageWav, (const uint8_t* bytes, int size),
      { Module.kyrnHost.wav(HEAPU8.slice(bytes, bytes + size)); });

int result = 0;  // what the last call came to: an exit status, or kRunning

// The tunes that play, one after another.
struct Playing {
  std::vector<std::string> paths;
  std::unique_ptr<playback::LivePlayback> live;
  uint32_t rate_hz = 0;
  std::vector<float> samples;
  std::string status;   // as the last render left the session
  bool failed = false;  // a tune did not start
};
std::optional<Playing> playing;
std::vector<std::string> paths_added;  // for the next kyrn_tune_play

// What the WAV's render has got to.
struct WavRender {
  std::string path;
  playback::SessionTune tune;
  playback::SessionBounds bounds;
  std::unique_ptr<playback::Session> session;
  bool measuring = true;       // playing it through for its length, before the render
  uint64_t music_samples = 0;  // of the run through so far, from its chip writes
  uint64_t count = 0;          // samples of the WAV
  uint64_t length_ns = 0;
  uint64_t rendered = 0;
  std::vector<uint8_t> image;
  std::vector<int16_t> block;
};
std::optional<WavRender> wav;

playback::SessionTune PageTune(const std::string& path, bool has_chip) {
  // The page's own files, where it put the tune.
  return {std::make_shared<host::HostFileSystem>(), {path, 0, 0}, has_chip};
}

int NotStarted(const std::string& path, player::PlayResult started) {
  host::HostFileSystem files;
  return playback::Fail(playback::kExitNotStarted, host::FailureText(files, path, started, 0, 0));
}

// M:SS.s of `samples` at the native rate, for the render's progress line.
std::string MusicClock(uint64_t samples) {
  const uint64_t tenths = samples * 10 / formats::kNativeRateHeaderHz;
  const uint64_t seconds = tenths / 10;
  return std::to_string(seconds / 60) + ":" + (seconds % 60 < 10 ? "0" : "") +
         std::to_string(seconds % 60) + "." + std::to_string(tenths % 10);
}

// Where the WAV has got to, for the page's progress line.
std::string WavProgress(const WavRender& w) {
  if (w.measuring) {
    return "rendering WAV: playing it through, " + MusicClock(w.music_samples) + " so far";
  }
  return "rendering WAV: " + MusicClock(w.rendered) + " of " + MusicClock(w.count) + " (" +
         std::to_string(w.count == 0 ? 100 : w.rendered * 100 / w.count) + "%)";
}

int EndWav(int exit_code) {
  PageProgress("");
  wav.reset();
  return exit_code;
}

// The run through: its length, then the limit, then the render's session. The exit status when
// it ends there, else kRunning.
int MeasureStep(WavRender& w) {
  const std::optional<uint64_t> length_ns = w.session->PlayTowardsEnd(kSamplesPerStep);
  if (!length_ns) return kRunning;
  const int exit_code = w.session->Finish();
  if (exit_code != 0) {
    return EndWav(playback::Fail(playback::kExitNotStarted,
                                 "the program ended with exit code " + std::to_string(exit_code)));
  }
  const uint64_t most_samples = web::MostWavSamples(web::kPageWavLimitBytes);
  const bool bound_reached = *length_ns >= *w.bounds.play_ms * platform::kNsPerMs;
  w.length_ns = *length_ns;
  w.count = playback::CountAtRate(*length_ns, playback::kSpanRateHz);
  if (const std::string past =
          web::WavPastLimit(bound_reached ? most_samples + 1 : w.count, web::kPageWavLimitBytes);
      !past.empty()) {
    return EndWav(playback::Fail(playback::kExitNotStarted, w.path + ": not rendered: " + past));
  }
  try {
    w.image = formats::WavHeader(w.count, formats::kNativeRateHeaderHz);
    w.image.reserve(web::NativeWavBytes(w.count));
  } catch (const std::bad_alloc&) {
    return EndWav(
        playback::Fail(playback::kExitNotStarted, w.path + ": not rendered: out of memory"));
  }
  w.session = std::make_unique<playback::Session>(w.tune, w.bounds);
  w.measuring = false;
  return kRunning;
}

// A second of the render; at its end the WAV goes to the page.
int RenderStep(WavRender& w) {
  const size_t made = w.session->Render(w.block);
  const std::vector<uint8_t> bytes = formats::RawImage(std::span(w.block).first(made));
  w.image.insert(w.image.end(), bytes.begin(), bytes.end());
  w.rendered += made;
  if (made == w.block.size() && w.rendered < w.count) return kRunning;
  const int exit_code = w.session->Finish();
  if (exit_code != 0) {
    return EndWav(playback::Fail(playback::kExitNotStarted,
                                 "the program ended with exit code " + std::to_string(exit_code)));
  }
  PageWav(w.image.data(), static_cast<int>(w.image.size()));
  return EndWav(playback::kExitPlayed);
}

}  // namespace

extern "C" {

// What the last call came to: tuneplay's exit status (0 played, 1 did not start, 130 stopped),
// or -1 while a WAV is being made.
EMSCRIPTEN_KEEPALIVE int kyrn_tune_result() {
  return result;
}

// One of the files for the next kyrn_tune_play (a path in the module's file system).
EMSCRIPTEN_KEEPALIVE void kyrn_tune_add(const char* path) {
  paths_added.emplace_back(path);
}

// Starts the files added since the last call, one after the other, their sound at `rate_hz`:
// 0 once one plays (the page hears of each as it starts), or 1 when none does. Each that does
// not start gets tuneplay's line as it is passed over. The keys' help goes to the page.
EMSCRIPTEN_KEEPALIVE void kyrn_tune_play(int rate_hz, int no_chip) {
  playing.reset();
  std::string help;
  for (const std::string& field : playback::KeyHelpFields()) {
    help += (help.empty() ? "" : "   ") + field;
  }
  PageKeys(help.c_str());
  Playing& p = playing.emplace();
  p.paths = std::move(paths_added);
  paths_added.clear();
  p.rate_hz = static_cast<uint32_t>(std::max(rate_hz, 1));
  std::vector<playback::SessionTune> tunes;
  for (const std::string& path : p.paths) tunes.push_back(PageTune(path, no_chip == 0));
  playback::LivePlayback::Listeners listeners;
  listeners.failed = [&p](size_t index, player::PlayResult result) {
    NotStarted(p.paths[index], result);
    p.failed = true;
  };
  listeners.started = [](size_t index) { TuneStarted(static_cast<int>(index)); };
  listeners.rendered = [&p](const playback::Session& session, size_t,
                            playback::LivePlayback::Clock::time_point) {
    p.status = playback::FormatStatus(playback::ReadStatus(session, std::nullopt), true);
  };
  // The status is shown as it is rendered: the worklet's cushion is the page's latency.
  p.live = std::make_unique<playback::LivePlayback>(
      std::move(tunes), playback::LiveBounds{}, p.rate_hz,
      playback::LivePlayback::Clock::duration{}, std::move(listeners));
  if (!p.live->Begin()) {
    playing.reset();
    result = playback::kExitNotStarted;
    return;
  }
  result = playback::kExitPlayed;
}

// The next `frames` samples (at most a tenth of a second) to the page's sound, and the status
// line of what plays.
EMSCRIPTEN_KEEPALIVE void kyrn_tune_play_for(int frames) {
  if (!playing || frames <= 0) return;
  Playing& p = *playing;
  p.samples.resize(static_cast<size_t>(
      std::min<uint32_t>(static_cast<uint32_t>(frames), p.rate_hz / kMostFramesAtOnceDivisor)));
  p.live->Render(p.samples);
  TuneSound(p.samples.data(), static_cast<int>(p.samples.size()));
  if (!p.live->Finished()) PageStatus(p.status.c_str());
}

// A key the page took (KeyboardEvent.code and its modifiers, 0 or 1), as tuneplay's: its
// command applies before the next samples.
EMSCRIPTEN_KEEPALIVE void kyrn_tune_key(const char* code, int shift, int ctrl, int alt) {
  if (!playing) return;
  const web::DomKeyAction action = web::ActionForDomKey(code, {shift != 0, ctrl != 0, alt != 0});
  if (action.kind != web::DomKeyAction::Kind::kKeyWord) return;
  if (const std::optional<playback::LiveCommand> command =
          playback::CommandForKey(action.key_word)) {
    playing->live->Post(*command);
  }
}

// 1 once nothing more plays: q or Esc, n past the last file.
EMSCRIPTEN_KEEPALIVE int kyrn_tune_finished() {
  return !playing || playing->live->Finished() ? 1 : 0;
}

// Ends the playing (the tune that plays ends as a program does): 0, or 1 when a tune did not
// start.
EMSCRIPTEN_KEEPALIVE void kyrn_tune_close() {
  if (!playing) return;
  result = playing->failed ? playback::kExitNotStarted : playback::kExitPlayed;
  playing.reset();
}

// tuneplay --loops 1 --wav: the tune until its order list has looped once and a 2 s fade has
// ended, no further than the page's WAV limit holds (web/wav_limit.h). It is played through
// first for its length, so that a tune that has not looped and faded by then is refused before
// a sample is made, then rendered. kyrn_tune_result is -1 while it runs, or tuneplay's line and
// exit status at once when the tune does not start.
EMSCRIPTEN_KEEPALIVE void kyrn_wav_begin(const char* path, int no_chip) {
  wav.reset();
  WavRender w;
  w.path = path;
  w.tune = PageTune(path, no_chip == 0);
  w.bounds.loops = 1;
  w.bounds.play_ms =
      web::MostWavSamples(web::kPageWavLimitBytes) * 1000 / formats::kNativeRateHeaderHz + 1;
  w.block.resize(kSamplesPerStep);
  w.session = std::make_unique<playback::Session>(w.tune, w.bounds);
  if (w.session->Result() != player::kTunePlays) {
    result = NotStarted(path, w.session->Result());
    return;
  }
  wav = std::move(w);
  wav->session->OnChipWrite([](uint8_t, uint8_t, uint64_t sample) { wav->music_samples = sample; });
  result = kRunning;
}

// About 40 ms of the page's time of the WAV's work, then the progress line.
EMSCRIPTEN_KEEPALIVE void kyrn_wav_step() {
  if (!wav) return;
  const double began = emscripten_get_now();
  while (result == kRunning && emscripten_get_now() - began < kSliceMs) {
    result = wav->measuring ? MeasureStep(*wav) : RenderStep(*wav);
  }
  if (result == kRunning) PageProgress(WavProgress(*wav).c_str());
}

// The page's stop: no WAV, exit status 130.
EMSCRIPTEN_KEEPALIVE void kyrn_wav_stop() {
  if (!wav) return;
  const std::string path = wav->path;
  result = EndWav(playback::Fail(kStoppedExitCode, path + ": stopped; no WAV made"));
}

}  // extern "C"
