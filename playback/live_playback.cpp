#include "playback/live_playback.h"

#include <algorithm>
#include <cmath>

#include "platform/opl2/opl2_timing.h"
#include "playback/seeker.h"

namespace playback {

namespace {

// A device's buffer is rendered in one slice, one status for the listener (a status screen shows
// one for each buffer heard) and one turn of the session's program. Near a bound by ticks the
// slices are this short instead, about 5 ms at 48 kHz: the bound is looked at a quarter of a
// 50 Hz tick after its tick at the latest, before the next tick plays.
constexpr size_t kFineSliceFrames = 256;
// A seek renders the chip this many native samples at a time while it looks for an order entry,
// and at most this many (80 ms) while it runs on to a known tick.
constexpr size_t kLookSamples = 256;
constexpr size_t kLongestStep = 4'096;
// A seek gives up after an hour of music.
constexpr double kMostSeekSeconds = 3'600;
constexpr uint8_t kLoudest = 64;
constexpr float kSampleScale = 1.0f / 32'768.0f;

}  // namespace

LivePlayback::LivePlayback(std::vector<SessionTune> tunes, LiveBounds bounds, uint32_t rate_hz,
                           Clock::duration latency, Listeners listeners)
    : tunes_(std::move(tunes)),
      bounds_(bounds),
      rate_hz_(std::max<uint32_t>(1, rate_hz)),
      latency_(latency),
      listeners_(std::move(listeners)),
      scratch_(kLongestStep) {}

LivePlayback::~LivePlayback() = default;

bool LivePlayback::Begin() {
  std::lock_guard lock(render_mutex_);
  OpenFrom(0);
  return session_ != nullptr;
}

void LivePlayback::OpenFrom(size_t index) {
  stream_.reset();
  session_.reset();
  for (; index < tunes_.size(); ++index) {
    SessionBounds bounds;
    bounds.loops = bounds_.loops;  // the loops' fade is the session's; the rest is counted here
    auto session = std::make_unique<Session>(tunes_[index], bounds);
    if (session->Result() != player::kTunePlays) {
      if (listeners_.failed) listeners_.failed(index, session->Result());
      continue;
    }
    session->SetVolume(volume_);
    session->SetChannelTap(tap_channels_.load(std::memory_order_relaxed));
    session->SetMutedChannels(muted_channels_.load(std::memory_order_relaxed));
    index_ = index;
    session_ = std::move(session);
    // The listener looks at the session's own channel outputs (the chip's rate): the stream's
    // are not resampled.
    stream_ = std::make_unique<PcmStream>(*session_, rate_hz_, StreamChannels::kAtChipRate);
    played_frames_ = 0;
    entry_starts_.assign(1, {session_->Watch().PlayedOrderPos(), 0});
    if (listeners_.started) listeners_.started(index_);
    return;
  }
  Finish();
}

void LivePlayback::Finish() {
  stream_.reset();
  session_.reset();
  if (finished_.exchange(true, std::memory_order_acq_rel)) return;
  if (listeners_.ended) listeners_.ended();
}

void LivePlayback::Post(LiveCommand command) {
  std::lock_guard lock(commands_mutex_);
  commands_.push_back({command, std::nullopt});
}

void LivePlayback::PostTune(size_t index) {
  std::lock_guard lock(commands_mutex_);
  commands_.push_back({LiveCommand::kNextTune, index});
}

void LivePlayback::Render(std::span<float> out, Clock::time_point now) {
  std::lock_guard lock(render_mutex_);
  std::deque<Posted> commands;
  {
    std::lock_guard commands_lock(commands_mutex_);
    commands.swap(commands_);
  }
  for (const Posted& posted : commands) {
    if (session_ == nullptr) break;
    if (posted.tune) {
      OpenFrom(*posted.tune);
    } else {
      Apply(posted.command);
    }
  }
  const uint16_t muted = muted_channels_.load(std::memory_order_relaxed);
  if (session_ != nullptr && session_->MutedChannels() != muted) session_->SetMutedChannels(muted);
  const bool tap = tap_channels_.load(std::memory_order_relaxed);
  if (session_ != nullptr && session_->ChannelTap() != tap) session_->SetChannelTap(tap);
  size_t done = 0;
  while (done < out.size() && session_ != nullptr) {
    size_t slice = out.size() - done;
    if (TicksBoundNear(slice)) slice = std::min(slice, kFineSliceFrames);
    if (bounds_.play_ms && !session_->Paused()) {
      const uint64_t bound_frames = *bounds_.play_ms * rate_hz_ / 1'000;
      slice = static_cast<size_t>(
          std::min<uint64_t>(slice, bound_frames - std::min(bound_frames, played_frames_)));
    }
    const std::span<float> part = out.subspan(done, slice);
    const size_t made = slice == 0 ? 0 : stream_->Render(part);
    for (float& sample : part.first(made)) sample *= kSampleScale;
    if (!session_->Paused()) played_frames_ += made;
    done += made;
    NoteEntry();
    if (listeners_.rendered) {
      const auto offset = std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(static_cast<double>(done) / rate_hz_));
      listeners_.rendered(*session_, index_, now + latency_ + offset);
    }
    if (made < slice || BoundReached()) OpenFrom(index_ + 1);
  }
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(done), out.end(), 0.0f);
}

bool LivePlayback::TicksBoundNear(size_t frames) const {
  if (!bounds_.ticks) return false;
  const double ticks_in_frames = static_cast<double>(frames) * session_->TickRate() / rate_hz_;
  return static_cast<double>(TicksPlayed()) + ticks_in_frames + 1 >=
         static_cast<double>(*bounds_.ticks);
}

bool LivePlayback::BoundReached() const {
  if (bounds_.ticks && TicksPlayed() >= *bounds_.ticks) return true;
  return bounds_.play_ms && played_frames_ >= *bounds_.play_ms * rate_hz_ / 1'000;
}

uint64_t LivePlayback::TicksPlayed() const {
  return session_->Watch().TicksPlayed();
}

void LivePlayback::Apply(LiveCommand command) {
  switch (command) {
    case LiveCommand::kPause:
      session_->SetPaused(!session_->Paused());
      return;
    case LiveCommand::kVolumeUp:
      volume_ = static_cast<uint8_t>(std::min<int>(kLoudest, volume_ + kVolumeStep));
      session_->SetVolume(volume_);
      return;
    case LiveCommand::kVolumeDown:
      volume_ = static_cast<uint8_t>(std::max<int>(0, volume_ - kVolumeStep));
      session_->SetVolume(volume_);
      return;
    case LiveCommand::kNextTune:
      OpenFrom(index_ + 1);
      return;
    case LiveCommand::kPreviousTune:
      OpenFrom(index_ == 0 ? 0 : index_ - 1);
      return;
    case LiveCommand::kQuit:
      Finish();
      return;
    default:
      break;
  }
  // A seek while paused would wait for ticks that never come; a fade plays out as it is.
  if (!Seekable()) return;
  const uint64_t now = TicksPlayed();
  switch (command) {
    case LiveCommand::kSeekForward: {
      const uint64_t target = now + SeekTicks();
      Advance([&] { return TicksPlayed() >= target; }, target);
      break;
    }
    case LiveCommand::kSeekBack:
      RestartAt(now > SeekTicks() ? now - SeekTicks() : 0);
      break;
    case LiveCommand::kNextEntry: {
      // Another entry, or the same one again (an order list of one entry loops to itself).
      const size_t entries = entry_starts_.size();
      const uint32_t loops = session_->Watch().Loops();
      Advance([&] { return entry_starts_.size() != entries || session_->Watch().Loops() != loops; },
              std::nullopt);
      break;
    }
    case LiveCommand::kPreviousEntry:
      RestartAt(entry_starts_.size() >= 2 ? entry_starts_[entry_starts_.size() - 2].ticks : 0);
      break;
    default:
      break;
  }
  Resync();
}

bool LivePlayback::Seekable() const {
  return !session_->Paused() && !session_->Position().fading;
}

uint64_t LivePlayback::SeekTicks() const {
  return static_cast<uint64_t>(std::llround(kSeekSeconds * session_->TickRate()));
}

void LivePlayback::RestartAt(uint64_t ticks) {
  session_->SeekSample(0);
  entry_starts_.assign(1, {session_->Watch().PlayedOrderPos(), 0});
  Advance([&] { return TicksPlayed() >= ticks; }, ticks);
}

void LivePlayback::Advance(const std::function<bool()>& done,
                           std::optional<uint64_t> ticks_wanted) {
  const double samples_per_tick = platform::opl2::kNativeRateHz / session_->TickRate();
  const auto most = static_cast<uint64_t>(
      (kMostSeekSeconds +
       (ticks_wanted ? static_cast<double>(*ticks_wanted) / session_->TickRate() : 0.0)) *
      platform::opl2::kNativeRateHz);
  uint64_t rendered = 0;
  while (!done() && !session_->Ended() && rendered < most) {
    size_t step = kLookSamples;
    if (ticks_wanted && *ticks_wanted > TicksPlayed() + 1) {
      // Up to just before the tick before the one wanted: a tick is seen on its own.
      const double ahead =
          static_cast<double>(*ticks_wanted - TicksPlayed() - 1) * samples_per_tick;
      step = std::clamp<size_t>(static_cast<size_t>(ahead), kLookSamples, kLongestStep);
    }
    const size_t made = session_->Render(std::span(scratch_).first(step));
    rendered += made;
    NoteEntry();
    if (made < step) break;
  }
}

void LivePlayback::Resync() {
  stream_->Restart();
  played_frames_ =
      static_cast<uint64_t>(static_cast<double>(TicksPlayed()) * rate_hz_ / session_->TickRate());
}

void LivePlayback::NoteEntry() {
  const LoopWatch& watch = session_->Watch();
  if (watch.PlayedOrderPos() != entry_starts_.back().order_pos) {
    entry_starts_.push_back({watch.PlayedOrderPos(), watch.PlayedOrderPosBegan()});
  }
}

}  // namespace playback
