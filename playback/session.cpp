#include "playback/session.h"

#include <algorithm>
#include <array>

#include "platform/machine.h"
#include "platform/opl2/opl2_timing.h"
#include "playback/fade_out.h"
#include "playback/loop_watch.h"
#include "playback/program_baton.h"
#include "playback/tick_rate.h"

namespace playback {

namespace {

using platform::EmuTime;
using platform::kNsPerMs;
using platform::kNsPerSecond;
using platform::opl2::SampleAt;

// With loops as the only bound, the playing ends after a day of emulated time at the latest.
constexpr uint64_t kMaxLoopsPlayMs = 86'400'000;
constexpr size_t kDiscardBlock = 4'096;

platform::MachineConfig ConfigFor(const SessionTune& tune) {
  platform::MachineConfig config;
  config.clock = platform::ClockKind::kVirtual;
  config.has_opl2 = tune.has_chip;
  config.files = tune.files;
  config.error_output = [](std::string_view) {};  // a library prints nothing of its own
  return config;
}

// Runs the tune on a machine of its own, without rendering, until `done` holds at a safe point
// (looked at after the watch), the tune stops, or a day has gone by. Returns what `done` last
// returned, false when the tune did not start.
bool Probe(const SessionTune& tune,
           const std::function<bool(platform::Machine&, const player::Player&, const LoopWatch&,
                                    EmuTime start)>& done) {
  platform::Machine machine(ConfigFor(tune));
  player::Player player(machine);
  LoopWatch watch(player);
  bool started = false;
  bool found = false;
  EmuTime start = 0;
  machine.OnSafePoint([&] {
    watch.Observe();
    if (started && !found) found = done(machine, player, watch, start);
  });
  machine.Run([&] {
    player.InstallPlayer();
    if (player.PlayTuneFile(tune.file.path, tune.file.offset, tune.file.size) !=
        player::kTunePlays) {
      return;
    }
    start = machine.Now();
    watch.Start();
    started = true;
    const EmuTime give_up = start + kMaxLoopsPlayMs * kNsPerMs;
    while (!found && player.TunePlaying() && machine.Now() < give_up) machine.Delay(1);
  });
  return found;
}

}  // namespace

struct Session::Program {
  explicit Program(const SessionTune& tune)
      : machine(ConfigFor(tune)),
        player(machine),
        watch(player),
        fade(machine, player, watch, {}) {}

  platform::Machine machine;
  player::Player player;  // outlives the program's main: the exit hook runs after it
  LoopWatch watch;
  FadeOutAfterLoops fade;
  platform::TimedChip chip;
  std::vector<platform::SampleWrite> made;  // by the program, not yet handed to the chip
  std::optional<player::PlayResult> result;
  bool recording = true;  // until the playing ends
  bool ended = false;
  EmuTime start_time = 0;
  uint64_t first_sample = 0;           // from power-on: the span's first
  std::optional<uint64_t> end_sample;  // from power-on: the first past the span
  std::optional<uint64_t> length_ns;   // of the span, once it has ended
  int exit_code = 0;                   // what Run returned
  ProgramBaton baton;                  // last: its thread ends before the rest goes

  // The playing ends now: what the program writes from here is not heard.
  void End() {
    ended = true;
    recording = false;
    length_ns = machine.Now() - start_time;
    end_sample = first_sample + CountAtRate(*length_ns, kSpanRateHz);
  }

  // One step of the main line: the bounds are looked at in tuneplay's order (time, the loops'
  // fade, ticks), then one wait.
  void Step(const SessionBounds& bounds) {
    if (ended) return;
    if (bounds.loops) {
      const EmuTime end = start_time + bounds.play_ms.value_or(kMaxLoopsPlayMs) * kNsPerMs;
      if (machine.Now() >= end) return End();
      if (bounds.fade) {
        fade.SetLoops(bounds.loops);
        if (fade.Finished()) return End();
      } else if (watch.Loops() >= *bounds.loops) {
        return End();
      }
      if (bounds.ticks && player.TicksFinished() >= *bounds.ticks) return End();
    } else if (bounds.ticks) {
      // The tick runs inside the timer interrupt; a wait of 1 ms ends well before the next one.
      if (player.TicksFinished() >= *bounds.ticks) return End();
    } else if (bounds.play_ms) {
      // Steps of 1 ms as with the other bounds, so that the player's state follows the samples
      // rendered (a view of the position sees every line), the last ending on the bound itself:
      // the span is as long as the bound, whatever the interrupts took.
      const EmuTime end = start_time + *bounds.play_ms * kNsPerMs;
      if (machine.Now() >= end) return End();
      machine.WaitUntil(std::min(end, machine.Now() + kNsPerMs));
      return;
    }
    machine.Delay(1);
  }
};

Session::Session(SessionTune tune, SessionBounds bounds, SessionTaps taps)
    : tune_(std::move(tune)), bounds_(bounds), taps_(std::move(taps)) {
  StartProgram();
}

Session::~Session() = default;

void Session::StartProgram() {
  program_.reset();  // the machine before ends first, its thread joined
  program_ = std::make_unique<Program>(tune_);
  Program& p = *program_;
  p.machine.OnOplWrite([&p](uint8_t reg, uint8_t value, EmuTime time) {
    if (p.recording) p.made.push_back({SampleAt(time), reg, value});
  });
  p.machine.OnSafePoint([&p] { p.watch.Observe(); });
  p.chip.SetMutedChannels(muted_channels_);
  if (taps_.port_write) {
    p.machine.OnPortWrite([&p, tap = taps_.port_write](uint16_t port, uint8_t value, EmuTime) {
      tap(port, value, p.player.TicksBegun());
    });
  }
  const TuneFile file = tune_.file;
  const uint8_t volume = volume_;
  p.baton.Start([&p, file, volume] {
    p.exit_code = p.machine.Run([&p, &file, volume] {
      p.player.InstallPlayer();
      p.result = p.player.PlayTuneFile(file.path, file.offset, file.size);
      if (*p.result != player::kTunePlays) return;
      p.start_time = p.machine.Now();
      p.first_sample = SampleAt(p.start_time);
      p.player.MasterVolume = volume;
      p.watch.Start();
      while (const std::function<void()> job = p.baton.NextJob()) job();
    });
  });
}

player::PlayResult Session::Result() const {
  return program_->result.value_or(player::kNotInstalled);
}

bool Session::Ended() const {
  const Program& p = *program_;
  return Result() != player::kTunePlays || (p.end_sample && p.chip.Position() >= *p.end_sample);
}

void Session::OnChipWrite(WriteListener listener) {
  listener_ = std::move(listener);
}

void Session::SetBounds(const SessionBounds& bounds) {
  bounds_ = bounds;
}

void Session::SetVolume(uint8_t master_volume) {
  volume_ = std::min<uint8_t>(master_volume, 64);
  Program& p = *program_;
  p.baton.Call([&p, this] { p.player.MasterVolume = volume_; });
}

uint8_t Session::Volume() const {
  return program_->player.MasterVolume;
}

void Session::SetPaused(bool paused) {
  paused_ = paused;
  Program& p = *program_;
  p.baton.Call([&p, paused] { p.player.PlayerPaused = paused; });
}

bool Session::Paused() const {
  return program_->player.PlayerPaused;
}

double Session::TickRate() const {
  return playback::TickRate(program_->machine);
}

const player::Player& Session::Player() const {
  return program_->player;
}

const LoopWatch& Session::Watch() const {
  return program_->watch;
}

void Session::SetChannelTap(bool on) {
  channel_tap_ = on;
  channel_samples_made_ = 0;
  if (!on) channel_samples_ = {};
}

std::span<const platform::Opl2ChannelSamples> Session::ChannelSamples() const {
  return std::span(channel_samples_).first(channel_samples_made_);
}

void Session::SetMutedChannels(uint16_t mask) {
  program_->chip.SetMutedChannels(mask);
  muted_channels_ = program_->chip.MutedChannels();
}

void Session::TakeWrites(bool to_chip) {
  Program& p = *program_;
  if (p.made.empty()) return;
  if (listener_) {
    for (const platform::SampleWrite& w : p.made) {
      listener_(w.reg, w.value, w.sample > p.first_sample ? w.sample - p.first_sample : 0);
    }
  }
  if (to_chip) p.chip.Queue(p.made);
  p.made.clear();
}

uint64_t Session::PlayToEnd() {
  if (Result() != player::kTunePlays) return 0;
  const uint64_t kSecond = kSpanRateHz;
  for (;;) {
    if (const std::optional<uint64_t> length_ns = PlayTowardsEnd(kSecond)) return *length_ns;
  }
}

std::optional<uint64_t> Session::PlayTowardsEnd(uint64_t samples) {
  Program& p = *program_;
  if (Result() != player::kTunePlays) return 0;
  if (!p.ended) {
    PlayUntilKnown(SampleAt(p.machine.Now()) + samples);
    TakeWrites(false);
    if (!p.ended) return std::nullopt;
  }
  TakeWrites(false);
  p.chip.JumpTo(*p.end_sample);  // nothing is rendered: the render is over
  return *p.length_ns;
}

void Session::RenderPastTheEnd(std::span<int16_t> out) {
  Program& p = *program_;
  TakeWrites();
  p.chip.Render(out);
}

int Session::Finish() {
  Program& p = *program_;
  p.baton.Finish();
  return p.exit_code;
}

void Session::PlayUntilKnown(uint64_t sample) {
  Program& p = *program_;
  if (p.ended || SampleAt(p.machine.Now()) >= sample) return;
  const SessionBounds& bounds = bounds_;
  p.baton.Call([&p, &bounds, sample] {
    while (!p.ended && SampleAt(p.machine.Now()) < sample) p.Step(bounds);
  });
}

void Session::RenderFromPowerOn(std::span<int16_t> out) {
  Program& p = *program_;
  PlayUntilKnown(p.chip.Position() + out.size());
  TakeWrites();
  p.chip.Render(out);
}

size_t Session::Render(std::span<int16_t> out) {
  if (!channel_tap_) return RenderHeard(out, {});
  if (channel_samples_.size() < out.size()) channel_samples_.resize(out.size());
  channel_samples_made_ = 0;
  channel_samples_made_ = RenderHeard(out, std::span(channel_samples_).first(out.size()));
  return channel_samples_made_;
}

size_t Session::RenderHeard(std::span<int16_t> out,
                            std::span<platform::Opl2ChannelSamples> channels) {
  Program& p = *program_;
  if (Result() != player::kTunePlays) return 0;
  if (p.chip.Position() < p.first_sample) Discard(0);  // the start-up, not heard
  size_t done = 0;
  while (done < out.size()) {
    uint64_t want = out.size() - done;
    PlayUntilKnown(p.chip.Position() + want);
    if (p.end_sample) {
      want = std::min<uint64_t>(want, *p.end_sample - std::min(*p.end_sample, p.chip.Position()));
      if (want == 0) break;
    }
    TakeWrites();
    const std::span<int16_t> block = out.subspan(done, static_cast<size_t>(want));
    if (channels.empty()) {
      p.chip.Render(block);
    } else {
      p.chip.Render(block, channels.subspan(done, block.size()));
    }
    done += block.size();
  }
  return done;
}

void Session::Discard(uint64_t samples) {
  Program& p = *program_;
  channel_samples_made_ = 0;  // what the tap held is not the sound from here
  std::array<int16_t, kDiscardBlock> scratch;
  // Before the span's first sample the chip renders from power-on, whatever the bounds.
  while (p.chip.Position() < p.first_sample) {
    const uint64_t left = p.first_sample - p.chip.Position();
    RenderFromPowerOn(std::span(scratch).first(std::min<uint64_t>(left, kDiscardBlock)));
  }
  while (samples > 0) {
    const size_t block = static_cast<size_t>(std::min<uint64_t>(samples, kDiscardBlock));
    const size_t made = RenderHeard(std::span(scratch).first(block), {});
    if (made == 0) return;
    samples -= made;
  }
}

SessionPosition Session::Position() const {
  const Program& p = *program_;
  SessionPosition position;
  const player::ReplayState& replay = p.player.Replay();
  position.samples = p.chip.Position() > p.first_sample ? p.chip.Position() - p.first_sample : 0;
  position.seconds = static_cast<double>(position.samples) / platform::opl2::kNativeRateHz;
  position.ticks = p.watch.TicksPlayed();
  position.order_pos = p.watch.PlayedOrderPos();
  const size_t entry = size_t{replay.OrderList} + position.order_pos;
  if (replay.OrderList != player::kNone && position.order_pos < replay.OrderCount &&
      entry < replay.TuneBase.size() && (replay.TuneBase[entry] & 0x80) == 0) {
    position.pattern = replay.TuneBase[entry];
  }
  position.line = p.watch.PlayedLine();
  position.speed = replay.Speed;
  position.loops = p.watch.Loops();
  position.fading = p.fade.Fading();
  position.ended = Ended();
  return position;
}

std::optional<uint64_t> Session::SpanLengthNs() const {
  return program_->length_ns;
}

void Session::SeekSample(uint64_t sample) {
  if (Result() != player::kTunePlays) return;
  // Back: the machine from power-on again, played forward (unpaused) to the sample.
  if (sample < Position().samples) return RestartAt(sample);
  Discard(sample - Position().samples);
  if (paused_) SetPaused(true);
}

void Session::RestartAt(uint64_t sample) {
  StartProgram();
  Discard(sample);
  if (paused_) SetPaused(true);
}

bool Session::SeekOrder(uint16_t order_pos) {
  if (Result() != player::kTunePlays) return false;
  // Where the entry first plays: the sample of the safe point after its first line's tick.
  std::optional<uint64_t> began;
  Probe(tune_, [&](platform::Machine& machine, const player::Player&, const LoopWatch& watch,
                   EmuTime start) {
    if (watch.Loops() >= 1) return true;  // a whole pass without it
    const bool entry_started =
        watch.PlayedOrderPos() == order_pos && (watch.TicksPlayed() == watch.PlayedOrderPosBegan());
    if (!entry_started) return false;
    began = SampleAt(machine.Now()) - SampleAt(start);
    return true;
  });
  if (!began) return false;
  RestartAt(*began);
  return true;
}

std::optional<double> PassSeconds(const SessionTune& tune) {
  std::optional<double> seconds;
  Probe(tune,
        [&](platform::Machine& machine, const player::Player&, const LoopWatch& watch, EmuTime) {
          if (watch.Loops() < 1) return false;
          seconds = static_cast<double>(watch.TicksPlayed()) / TickRate(machine);
          return true;
        });
  return seconds;
}

}  // namespace playback
