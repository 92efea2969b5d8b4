#include "playback/seeker.h"

#include <cmath>

#include "platform/emu_time.h"
#include "playback/tick_rate.h"

namespace playback {

namespace {

// A fast-forward covers at most this much more than the ticks it waits for take: far more than
// any tune that moves on at all takes to reach its next entry, and a bound should the player
// play no ticks.
constexpr platform::EmuTime kMaxSeekNs = 3'600 * platform::kNsPerSecond;

}  // namespace

void Seeker::Started() {
  entry_starts_.assign(1, {watch_.PlayedOrderPos(), 0});
}

void Seeker::Note() {
  if (watch_.PlayedOrderPos() != entry_starts_.back().order_pos) {
    entry_starts_.push_back({watch_.PlayedOrderPos(), watch_.PlayedOrderPosBegan()});
  }
}

uint64_t Seeker::SecondsTicks() const {
  return static_cast<uint64_t>(std::llround(kSeekSeconds * TickRate(machine_)));
}

void Seeker::FastForward(uint64_t ticks, const std::function<bool()>& done) {
  const auto ticks_ns = static_cast<platform::EmuTime>(static_cast<double>(ticks) *
                                                       platform::kNsPerSecond / TickRate(machine_));
  const platform::EmuTime give_up = machine_.Now() + ticks_ns + kMaxSeekNs;
  machine_.FastForward([&] {
    watch_.Observe();
    Note();
    return done() || !player_.TunePlaying() || machine_.Now() >= give_up;
  });
}

void Seeker::RunTicks(uint64_t count) {
  const uint64_t target = player_.TicksFinished() + count;
  FastForward(count, [&] { return player_.TicksFinished() >= target; });
}

void Seeker::RunUntilNextEntry() {
  // Another entry, or the same one again (an order list of one entry loops to itself).
  const size_t entries = entry_starts_.size();
  const uint32_t loops = watch_.Loops();
  FastForward(0, [&] { return entry_starts_.size() != entries || watch_.Loops() != loops; });
}

bool Seeker::Restart(uint64_t ticks, uint8_t volume) {
  if (player_.PlayTuneFile(file_.path, file_.offset, file_.size) != player::kTunePlays) {
    return false;
  }
  player_.FadeSpeed = 0;
  player_.MasterVolume = volume;
  watch_.Start();
  Started();
  FastForward(ticks, [&] { return watch_.TicksPlayed() >= ticks; });
  return true;
}

uint64_t Seeker::PreviousEntryStart() const {
  return entry_starts_.size() >= 2 ? entry_starts_[entry_starts_.size() - 2].ticks : 0;
}

}  // namespace playback
