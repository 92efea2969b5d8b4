// Live playback: tunes played one after another into an audio device that pulls its sound. The
// device's thread asks for each block (Render) at the device's rate; each tune is a Session
// rendered on demand through a PcmStream, so what is heard is exactly what the session renders,
// at whatever pace the device takes it.
//
// A listener's commands (pause, volume, seeks, the next, previous or a chosen tune, quit) come
// from any thread through Post and PostTune: they wait in a small queue under a mutex of their
// own, which no render holds, and are applied on the rendering thread before the next block,
// between two renders of the session. The session itself is only ever touched under the render's
// lock.
//
// What is heard comes a device's latency after it is rendered. Each block (or each slice of it,
// near a bound) is handed to the listener of `rendered` with the time at which its end is heard:
// the time of the render, plus the latency, plus its place in the block. A status display shows
// the newest whose time has come: the block now leaving the device, so that a line, a pause or
// the next tune shows with its sound.
//
// Bounds, per tune: `loops` (then the fade-out) is the session's own; `ticks` counts the ticks of
// the tune that plays and `play_ms` the music played from its start, a pause not counted (after a
// seek, both stand where the seek led).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "playback/pcm_stream.h"
#include "playback/session.h"
#include "player/play_result.h"

namespace playback {

enum class LiveCommand : uint8_t {
  kPause,          // pauses or resumes (PlayerPaused: the notes sounding go on sounding)
  kVolumeUp,       // MasterVolume up by kVolumeStep, at most 64; kept for the next tune
  kVolumeDown,     // down by kVolumeStep, at least 0
  kSeekForward,    // kSeekSeconds of ticks on
  kSeekBack,       // kSeekSeconds of ticks back (the tune from its start, played forward)
  kNextEntry,      // on to the start of the next order entry as played
  kPreviousEntry,  // back to the start of the entry before the one that plays
  kNextTune,       // the next tune; past the last, the end
  kPreviousTune,   // the tune before (the first again from its start)
  kQuit,           // the end
};

inline constexpr uint8_t kVolumeStep = 4;

struct LiveBounds {
  std::optional<uint32_t> loops;  // loops of the order list, then a fade-out
  std::optional<uint64_t> ticks;  // PlayerTick calls of the tune
  std::optional<uint64_t> play_ms;
};

class LivePlayback {
 public:
  using Clock = std::chrono::steady_clock;

  // Called on the rendering thread, under the render's lock: keep them short, call nothing of
  // this object from them.
  struct Listeners {
    std::function<void(size_t tune, player::PlayResult result)> failed;  // did not start
    std::function<void(size_t tune)> started;
    // After each slice: the session as it stands at the slice's end, heard at `heard_at`.
    std::function<void(const Session& session, size_t tune, Clock::time_point heard_at)> rendered;
    std::function<void()> ended;  // nothing more plays
  };

  // `rate_hz`: the device's; `latency`: from a block's render to the moment its first sample is
  // heard.
  LivePlayback(std::vector<SessionTune> tunes, LiveBounds bounds, uint32_t rate_hz,
               Clock::duration latency, Listeners listeners);
  ~LivePlayback();
  LivePlayback(const LivePlayback&) = delete;
  LivePlayback& operator=(const LivePlayback&) = delete;

  // Starts the first tune that plays, on the calling thread, before any Render. False when none
  // does (each one reported to `failed`).
  bool Begin();

  // Any thread.
  void Post(LiveCommand command);
  // Any thread: tune `index` of the tunes from its start, in turn with the commands posted (as n
  // and p go: one that does not start is reported and passed over, past the last is the end).
  void PostTune(size_t index);
  // Any thread: the channels left out of the heard mix from the next block on, bit k for channel
  // k, for this tune and the next (Session::SetMutedChannels: the writes stay whole).
  void SetMutedChannels(uint16_t mask) { muted_channels_.store(mask, std::memory_order_relaxed); }
  // Any thread: from the next block on, whether the session keeps its channels' outputs
  // (Session::SetChannelTap) for the `rendered` listener to look at, at the chip's rate (no
  // channel is resampled to the device's); off, the render does none of that work.
  void TapChannels(bool on) { tap_channels_.store(on, std::memory_order_relaxed); }

  // Any thread: nothing more plays (the last tune ended, or a quit).
  bool Finished() const { return finished_.load(std::memory_order_acquire); }

  // The rendering thread: the next out.size() mono samples (full scale 1.0) for the device, made
  // at `now`; silence once finished.
  void Render(std::span<float> out, Clock::time_point now = Clock::now());

 private:
  struct EntryStart {
    uint16_t order_pos;
    uint64_t ticks;  // ticks played when it began
  };

  // Opens the tunes from `index` on until one plays (each that does not, reported); finished when
  // none does.
  void OpenFrom(size_t index);
  void Finish();
  void Apply(LiveCommand command);
  bool Seekable() const;
  uint64_t SeekTicks() const;
  // The tune from its start again, played on to `ticks`.
  void RestartAt(uint64_t ticks);
  // Renders on, sound dropped, until `done` holds, the tune ends, or an hour has gone by.
  // `ticks_wanted`: the tick it waits for, when known (longer steps until near it).
  void Advance(const std::function<bool()>& done, std::optional<uint64_t> ticks_wanted);
  // After a seek: the stream, the music played and the entry starts go on from there.
  void Resync();
  void NoteEntry();
  // The bound by ticks may be reached within the next `frames`.
  bool TicksBoundNear(size_t frames) const;
  bool BoundReached() const;
  uint64_t TicksPlayed() const;

  const std::vector<SessionTune> tunes_;
  const LiveBounds bounds_;
  const uint32_t rate_hz_;
  const Clock::duration latency_;
  const Listeners listeners_;

  // A command, or the tune to play (kNextTune with `tune` set).
  struct Posted {
    LiveCommand command;
    std::optional<size_t> tune;
  };

  std::mutex commands_mutex_;
  std::deque<Posted> commands_;

  std::mutex render_mutex_;  // the rest
  std::atomic<bool> finished_{false};
  std::atomic<uint16_t> muted_channels_{0};
  std::atomic<bool> tap_channels_{false};
  size_t index_ = 0;
  std::unique_ptr<Session> session_;
  std::unique_ptr<PcmStream> stream_;
  uint8_t volume_ = 64;
  uint64_t played_frames_ = 0;  // output frames of music played, pauses not counted
  std::vector<EntryStart> entry_starts_;
  std::vector<int16_t> scratch_;
};

}  // namespace playback
