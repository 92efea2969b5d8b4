// The on-PC playback program: one tune on an emulated PC with a virtual clock, played through the
// player's public operations exactly as a program uses them (InstallPlayer, PlayTuneFile, waits,
// MasterVolume, PlayerPaused, a fade through FadeSpeed and FadeTarget), its chip rendered by our
// YM3812 on demand, block by block, so that memory stays the same for any length.
//
// The program's main line runs on a thread of its own, in turns with the caller
// (program_baton.h): each call hands it a job (play on until the samples asked for are known,
// set the volume, ...) and comes back when the job is done. One Session is used by one thread at
// a time; any number of them may run on any threads.
//
// What is heard is the span from the tune's start (PlayTuneFile returning) to the end of its
// playing, as tuneplay's WAV cuts it: the chip renders from power-on and the samples before the
// start are left out, so the writes of the start-up are heard as they are in tuneplay's files;
// a bound ends the span at round(length x 49,716 Hz) samples (the WAV header's rate), and what the
// program writes after the end (the exit hook's reset) is not heard. Seeking is exact: a seek
// forward plays and renders the stretch skipped, a seek back starts the machine again and plays
// forward, so that the state and the writes are those of playing that far.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/emu_time.h"
#include "platform/file_system.h"
#include "platform/opl2/opl2_timing.h"
#include "platform/opl2/timed_chip.h"
#include "playback/loop_watch.h"
#include "playback/seeker.h"
#include "player/play_result.h"
#include "player/player.h"

namespace playback {

// The whole number nearest the chip's rate, at which a span's length is counted (as a WAV header
// holds the rate, so that a file lasts its length by its header).
inline constexpr uint64_t kSpanRateHz =
    (uint64_t{platform::opl2::kClockHz} + platform::opl2::kClocksPerSample / 2) /
    platform::opl2::kClocksPerSample;

// round(length_ns x rate / 10^9): a span's samples at a rate, without overflow for any length.
constexpr uint64_t CountAtRate(uint64_t length_ns, uint64_t rate) {
  return length_ns / platform::kNsPerSecond * rate +
         ((length_ns % platform::kNsPerSecond) * rate + platform::kNsPerSecond / 2) /
             platform::kNsPerSecond;
}

// What plays: the tune in `files` (which the machine reads through the run time), on a PC with or
// without the chip.
struct SessionTune {
  std::shared_ptr<platform::FileSystem> files;
  TuneFile file;
  bool has_chip = true;
};

// When the playing ends: after `loops` loops of the order list (LoopWatch), with a fade-out of
// kFadeOutSeconds when `fade`; after the `ticks`-th PlayerTick has returned; after `play_ms` of
// emulated time. The first bound reached ends it; none: the tune plays for ever.
struct SessionBounds {
  std::optional<uint32_t> loops;
  bool fade = true;
  std::optional<uint64_t> ticks;
  std::optional<uint64_t> play_ms;
};

// Listeners of the whole run, attached before the program starts: every port write on the bus
// (with the PlayerTick calls begun so far), from power-on to the end of the exit procedures,
// called on the program's thread while the caller waits.
struct SessionTaps {
  std::function<void(uint16_t port, uint8_t value, uint64_t ticks_begun)> port_write;
};

// Where the sound rendered so far has got to.
struct SessionPosition {
  uint64_t samples = 0;    // native samples of the heard span rendered
  double seconds = 0;      // the same at the chip's rate, 49,715.9 Hz
  uint64_t ticks = 0;      // PlayerTick calls played since the start
  uint16_t order_pos = 0;  // the order entry of the line last played
  uint8_t pattern = 0;     // that entry's pattern (0 for a jump marker or outside the tune)
  uint8_t line = 0;        // the line last played
  uint8_t speed = 0;       // ticks a line
  uint32_t loops = 0;      // loops of the order list so far
  bool fading = false;
  bool ended = false;  // the playing has ended (a bound): nothing more is rendered
};

class Session {
 public:
  // Builds the machine and starts the program: InstallPlayer and PlayTuneFile. Result says
  // whether the tune plays; a Session whose tune does not play renders nothing.
  Session(SessionTune tune, SessionBounds bounds = {}, SessionTaps taps = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  player::PlayResult Result() const;
  bool Ended() const;

  // Native-rate mono samples of the heard span, the next out.size() of them; fewer only at the
  // end of the playing.
  size_t Render(std::span<int16_t> out);
  // Every register write that reaches the chip in the heard span, with the native sample it
  // lands before (counted from the span's first sample, 0 for the start-up's writes), handed
  // over in order as the render reaches them. Null: none.
  using WriteListener = std::function<void(uint8_t reg, uint8_t value, uint64_t sample)>;
  void OnChipWrite(WriteListener listener);
  // Plays to the end of a bounded playing without rendering (the writes go to the listener
  // alone), a second of emulated time a step; returns the span's length. Render then gives
  // nothing more. Never returns for a session without a bound.
  uint64_t PlayToEnd();
  // PlayToEnd a step at a time, for a caller that gives its thread back between steps: plays on
  // until the writes of about `samples` more native samples are known; the span's length once
  // the playing has ended, else nothing.
  std::optional<uint64_t> PlayTowardsEnd(uint64_t samples);
  // After the end: more of the chip, with the writes it got and no more (a resampler's margin).
  void RenderPastTheEnd(std::span<int16_t> out);
  // Ends the program: the exit procedures run (the exit hook resets the chip and gives the timer
  // back); returns the machine's exit code. Nothing but Result may be called after it.
  int Finish();

  void SetBounds(const SessionBounds& bounds);
  const SessionBounds& Bounds() const { return bounds_; }
  // The player's MasterVolume (0 to 64; a fade moves it) and PlayerPaused (the notes sounding go
  // on sounding).
  void SetVolume(uint8_t master_volume);
  uint8_t Volume() const;
  void SetPaused(bool paused);
  bool Paused() const;

  SessionPosition Position() const;
  // The heard span's length once the playing has ended (a bound), in emulated nanoseconds.
  std::optional<uint64_t> SpanLengthNs() const;
  // The timer's rate while the tune plays (playback/tick_rate.h).
  double TickRate() const;

  // Exact seeks. To a native sample of the heard span (past the end: the end). To the start of
  // the next time `order_pos` plays (its first line); false, nothing moved, when it does not
  // play within a loop of the order list from the start.
  void SeekSample(uint64_t sample);
  bool SeekOrder(uint16_t order_pos);

  // The player as the program left it between two calls: for views of the tune and its channels.
  const player::Player& Player() const;
  // The loop watch of the playing: loops, ticks played, the line last played and where its order
  // entry began.
  const LoopWatch& Watch() const;

  // The chip's channels one by one, for views (scopes, meters); off by default, and then the
  // render does none of this work. While the tap is on, each Render also keeps every channel's
  // output of the samples it made, before the mix (muted channels too): for each sample i,
  // out[i] == platform::Opl2Chip::Dac(sum of ChannelSamples()[i][ch] over the channels not
  // muted). Seeks render without it.
  void SetChannelTap(bool on);
  bool ChannelTap() const { return channel_tap_; }
  // The last Render's channel outputs, one entry for each sample it gave; empty with the tap off
  // and after a seek. Valid until the next call that renders or seeks.
  std::span<const platform::Opl2ChannelSamples> ChannelSamples() const;
  // Channels left out of the heard mix, bit ch for channel ch (0 to 8; higher bits are ignored).
  // Only the sound changes: the program, its writes (the listener's stream) and the chip's state
  // are those of the playing without, and the mask holds across seeks.
  void SetMutedChannels(uint16_t mask);
  uint16_t MutedChannels() const { return muted_channels_; }

 private:
  struct Program;  // the machine, the player and the program's state (session.cpp)

  void StartProgram();
  // Runs the program until the writes before native sample `sample` (from power-on) are known,
  // or the playing ended.
  void PlayUntilKnown(uint64_t sample);
  // Hands the writes the program made to the chip and the listener.
  void TakeWrites(bool to_chip = true);
  void RenderFromPowerOn(std::span<int16_t> out);
  // Render's work; `channels` empty, or as long as `out` for the tap.
  size_t RenderHeard(std::span<int16_t> out, std::span<platform::Opl2ChannelSamples> channels);
  void Discard(uint64_t samples);
  // The machine from power-on again, played and rendered (unheard) to `sample` of the span.
  void RestartAt(uint64_t sample);

  SessionTune tune_;
  SessionBounds bounds_;
  SessionTaps taps_;
  uint8_t volume_ = 64;
  bool paused_ = false;
  bool channel_tap_ = false;
  uint16_t muted_channels_ = 0;
  std::vector<platform::Opl2ChannelSamples> channel_samples_;
  size_t channel_samples_made_ = 0;
  WriteListener listener_;
  std::unique_ptr<Program> program_;
};

// The length of one pass of the tune's order list: from its start to the tick that makes the
// first loop (LoopWatch), in seconds at the timer's rate, played on a machine of its own without
// rendering. Empty when the tune does not start or has not looped within a day.
std::optional<double> PassSeconds(const SessionTune& tune);

}  // namespace playback
