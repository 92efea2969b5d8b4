// tuneplay.html's calls into the module: tuneplay's playback on the playback layer, as the
// command line's.
//
//   playing: kyrn_tune_add for each file, kyrn_tune_play, then kyrn_tune_play_for each
//            animation frame (the next samples at the AudioContext's rate, and the status line)
//            and kyrn_tune_key for each key (tuneplay's keys, playback/key_map.h), until
//            kyrn_tune_finished; kyrn_tune_close. The tunes play one after another in a
//            playback::LivePlayback, as in tuneplay's real-time mode; kyrn_tune_choose plays one
//            of them by its place (the playlist's click).
//   the views: kyrn_tune_views each animation frame with the time on the sound stream that is
//            heard now (what the page has sent, less the worklet's queue and the device's
//            latency): the pattern view's text, the meters and the nine scopes of that moment
//            (web/heard_views.h), each handed to the page only when it has changed. The keys
//            1 to 9 and 0 mute and unmute channels of the heard mix, v steps the page's views.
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
#include <array>
#include <chrono>
#include <cmath>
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
#include "playback/level_meter.h"
#include "playback/live_playback.h"
#include "playback/messages.h"
#include "playback/pattern_view.h"
#include "playback/scope_trace.h"
#include "playback/session.h"
#include "playback/status_line.h"
#include "player/play_result.h"
#include "web/dom_keys.h"
#include "web/heard_views.h"
#include "web/pattern_text.h"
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
// The most one render of the live playback makes while its channels are tapped: the session
// renders once for each (playback/pcm_stream.cpp's blocks are longer), so the tap holds every
// native sample of the slice and the scopes' history has no gaps.
constexpr size_t kTappedFrames = 2'048;
// The views kyrn_tune_views is asked for, a bit each.
constexpr int kPatternView = 1;
constexpr int kMeterView = 2;
constexpr int kScopeView = 4;
constexpr int kChannels = web::HeardViews::kChannels;

EM_JS(void, PageStatus, (const char* line), { Module.kyrnHost.status(UTF8ToString(line)); });
EM_JS(void, PageKeys, (const char* line), { Module.kyrnHost.keys(UTF8ToString(line)); });
EM_JS(void, TuneSound, (const float* samples, int count),
      { Module.kyrnHost.sound(HEAPF32.subarray(samples >> 2, (samples >> 2) + count)); });
EM_JS(void, TuneStarted, (int index), { Module.kyrnHost.started(index); });
EM_JS(void, PageProgress, (const char* line), { Module.kyrnHost.progress(UTF8ToString(line)); });
EM_JS(void, PagePattern, (const char* text, int cursor_row),
      { Module.kyrnHost.pattern(UTF8ToString(text), cursor_row); });
// The meters: each channel's lit part of its bar (0 to 1), then its level in dB; the notes, a
// field of three characters each; the channels whose key is on and those muted, a bit each.
EM_JS(void, PageMeters, (const float* levels, int count, const char* notes, int key_on, int muted),
      {
        Module.kyrnHost.meters(HEAPF32.subarray(levels >> 2, (levels >> 2) + count),
                               UTF8ToString(notes), key_on, muted);
      });
// The scopes: for each channel `width` columns of (low, high), -1 to 1; `changed` a bit for each
// channel whose trace has changed since the last. A view of the module's memory, not a copy.
EM_JS(void, PageScopes, (const float* columns, int count, int width, int changed), {
  Module.kyrnHost.scopes(HEAPF32.subarray(columns >> 2, (columns >> 2) + count), width, changed);
});
EM_JS(void, PageNextView, (), { Module.kyrnHost.nextView(); });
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
  // The sound stream's time: the frames rendered so far, as the clock handed to each render, so
  // that each slice is heard at its end's place on the stream.
  uint64_t frames_rendered = 0;
  uint16_t muted = 0;
  web::HeardViews heard;
  // What the views showed last, so that only a change goes to the page.
  web::PatternTextView pattern;
  std::string pattern_shown;
  std::array<playback::LevelMeter, kChannels> meters{};
  std::array<float, 2 * kChannels> meter_values{};
  std::string meters_shown;
  double looked_s = 0;
  std::vector<int16_t> history = std::vector<int16_t>(playback::kScopeHistorySamples);
  std::vector<float> scopes;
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
  listeners.rendered = [&p](const playback::Session& session, size_t index,
                            playback::LivePlayback::Clock::time_point heard_at) {
    p.status = playback::FormatStatus(playback::ReadStatus(session, std::nullopt), true);
    p.heard.Take(session, index,
                 std::chrono::duration<double>(heard_at.time_since_epoch()).count());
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
  for (size_t done = 0; done < p.samples.size();) {
    const size_t count = std::min(kTappedFrames, p.samples.size() - done);
    const std::chrono::duration<double> at(static_cast<double>(p.frames_rendered) / p.rate_hz);
    p.live->Render(std::span(p.samples).subspan(done, count),
                   playback::LivePlayback::Clock::time_point(
                       std::chrono::duration_cast<playback::LivePlayback::Clock::duration>(at)));
    p.frames_rendered += count;
    done += count;
  }
  TuneSound(p.samples.data(), static_cast<int>(p.samples.size()));
  if (!p.live->Finished()) PageStatus(p.status.c_str());
}

// A key the page took (KeyboardEvent.code and its modifiers, 0 or 1), as tuneplay's: its
// command applies before the next samples.
EMSCRIPTEN_KEEPALIVE void kyrn_tune_key(const char* code, int shift, int ctrl, int alt) {
  if (!playing) return;
  const web::DomKeyAction action = web::ActionForDomKey(code, {shift != 0, ctrl != 0, alt != 0});
  if (action.kind != web::DomKeyAction::Kind::kKeyWord) return;
  if (const std::optional<playback::ViewKey> view = playback::ViewKeyFor(action.key_word)) {
    Playing& p = *playing;
    switch (view->kind) {
      case playback::ViewKey::Kind::kNextView:
        PageNextView();
        return;
      case playback::ViewKey::Kind::kToggleMute:
        p.muted ^= static_cast<uint16_t>(1u << view->channel);
        break;
      case playback::ViewKey::Kind::kUnmuteAll:
        p.muted = 0;
        break;
    }
    p.live->SetMutedChannels(p.muted);
    return;
  }
  if (const std::optional<playback::LiveCommand> command =
          playback::CommandForKey(action.key_word)) {
    playing->live->Post(*command);
  }
}

// Tune `index` of the files from its start (one that does not start is passed over, as n does).
EMSCRIPTEN_KEEPALIVE void kyrn_tune_choose(int index) {
  if (playing && index >= 0) playing->live->PostTune(static_cast<size_t>(index));
}

// The views of what is heard at `heard_s` on the sound stream (seconds of the samples the page
// has been given), those of `shown` (1 the pattern view, `columns` wide with `lines` lines of the
// pattern; 2 the meters; 4 the scopes, `scope_width` columns each), each to the page when it has
// changed. The channels are tapped only while the meters or the scopes are shown.
EMSCRIPTEN_KEEPALIVE void kyrn_tune_views(double heard_s, int shown, int columns, int lines,
                                          int scope_width) {
  if (!playing) return;
  Playing& p = *playing;
  p.live->TapChannels((shown & (kMeterView | kScopeView)) != 0);
  const web::HeardViews::Heard heard = p.heard.Look(heard_s);
  if (heard.status == nullptr) return;
  const playback::Status& status = *heard.status;
  if ((shown & kPatternView) != 0) {
    const web::PatternText text = p.pattern.Text(status, columns, lines, p.muted);
    std::string joined;
    for (const std::string& row : text.rows) joined += row + "\n";
    joined += std::to_string(text.cursor_row);
    if (joined != p.pattern_shown) {
      p.pattern_shown = joined;
      joined.resize(joined.rfind('\n'));
      PagePattern(joined.c_str(), text.cursor_row);
    }
  }
  const double seconds = std::max(0.0, heard_s - p.looked_s);
  p.looked_s = heard_s;
  if ((shown & kMeterView) != 0) {
    std::string notes;
    int key_on = 0;
    for (int channel = 0; channel < kChannels; ++channel) {
      const auto index = static_cast<size_t>(channel);
      playback::LevelMeter& meter = p.meters[index];
      meter.Take(heard.peaks[index], seconds);
      p.meter_values[index] = static_cast<float>(meter.Fraction());
      p.meter_values[kChannels + index] = static_cast<float>(meter.Db());
      const playback::ChannelActivity& activity = status.channels[index];
      notes += playback::NoteText(activity.note, activity.octave);
      if (activity.key_on) key_on |= 1 << channel;
    }
    // The bars as the page draws them, to the pixel: a change below that is not redrawn.
    std::string shown_now = notes + std::to_string(key_on) + " " + std::to_string(p.muted);
    for (int channel = 0; channel < kChannels; ++channel) {
      shown_now += " " + std::to_string(std::lround(p.meter_values[channel] * 1000));
    }
    if (shown_now != p.meters_shown) {
      p.meters_shown = shown_now;
      PageMeters(p.meter_values.data(), static_cast<int>(p.meter_values.size()), notes.c_str(),
                 key_on, p.muted);
    }
  }
  if ((shown & kScopeView) != 0 && scope_width > 0) {
    const auto width = static_cast<size_t>(scope_width);
    std::vector<float> traces(2 * kChannels * width);
    for (int channel = 0; channel < kChannels; ++channel) {
      p.heard.History(channel, p.history);
      const playback::ScopeTrace trace =
          playback::TraceScope(p.history, playback::kScopeWindowSamples, scope_width);
      float* out = traces.data() + 2 * width * static_cast<size_t>(channel);
      for (size_t x = 0; x < trace.columns.size() && x < width; ++x) {
        out[2 * x] = trace.columns[x].low;
        out[2 * x + 1] = trace.columns[x].high;
      }
    }
    int changed = 0;
    for (int channel = 0; channel < kChannels; ++channel) {
      const size_t from = 2 * width * static_cast<size_t>(channel);
      if (p.scopes.size() != traces.size() ||
          !std::equal(traces.begin() + from, traces.begin() + from + 2 * width,
                      p.scopes.begin() + from)) {
        changed |= 1 << channel;
      }
    }
    p.scopes = std::move(traces);
    if (changed != 0) {
      PageScopes(p.scopes.data(), static_cast<int>(p.scopes.size()), scope_width, changed);
    }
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
