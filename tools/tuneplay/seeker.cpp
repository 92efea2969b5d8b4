#include "tools/tuneplay/seeker.h"

#include <cmath>

#include "tools/tuneplay/fade_out.h"

namespace tuneplay {

namespace {

constexpr uint16_t kTimerVectorOffset = 8 * 4;
// At most this many ticks looking for the next order entry: an hour at 50 Hz, far more than
// any tune that moves on at all takes.
constexpr uint64_t kMaxSeekTicks = 50 * 3'600;

}  // namespace

void Seeker::Started() {
  entry_starts_.assign(1, {watch_.PlayedOrderPos(), 0});
}

void Seeker::Note() {
  if (watch_.PlayedOrderPos() != entry_starts_.back().order_pos) {
    entry_starts_.push_back({watch_.PlayedOrderPos(), watch_.TicksPlayed()});
  }
}

uint64_t Seeker::SecondsTicks() const {
  return static_cast<uint64_t>(std::llround(kSeekSeconds * TickRate(player_)));
}

void Seeker::RunTicks(uint64_t count) {
  const auto entry = machine_.Memory(0, kTimerVectorOffset, 4);
  const platform::CodeAddress handler{static_cast<uint16_t>(entry[0] | (entry[1] << 8)),
                                      static_cast<uint16_t>(entry[2] | (entry[3] << 8))};
  // Counted in ticks played, so that the timer's own ticks, which go on while the program seeks
  // (one may be held while interrupts are off and come as they go back on), count too. The
  // watch looks after each tick on its own: after ours with interrupts still off, and before the
  // next call for one of the timer's.
  const uint64_t target = player_.TicksFinished() + count;
  while (player_.TicksFinished() < target && player_.TunePlaying()) {
    watch_.Observe();
    Note();
    const uint64_t before = player_.TicksFinished();
    machine_.DisableInterrupts();
    machine_.Call(handler);
    watch_.Observe();
    Note();
    machine_.EnableInterrupts();
    if (player_.TicksFinished() == before) return;  // paused, or a rate that skips calls
  }
  watch_.Observe();
  Note();
}

void Seeker::RunUntilNextEntry() {
  // Another entry, or the same one again (an order list of one entry loops to itself).
  const size_t entries = entry_starts_.size();
  const uint32_t loops = watch_.Loops();
  for (uint64_t i = 0;
       i < kMaxSeekTicks && entry_starts_.size() == entries && watch_.Loops() == loops; ++i) {
    const uint64_t before = player_.TicksFinished();
    RunTicks(1);
    if (player_.TicksFinished() == before) return;
  }
}

bool Seeker::Restart(uint64_t ticks, uint8_t volume) {
  if (player_.PlayTuneFile(file_, options_.offset, options_.size) != player::kTunePlays) {
    return false;
  }
  player_.FadeSpeed = 0;
  player_.MasterVolume = volume;
  watch_.Start();
  Started();
  RunTicks(ticks);
  return true;
}

uint64_t Seeker::PreviousEntryStart() const {
  return entry_starts_.size() >= 2 ? entry_starts_[entry_starts_.size() - 2].ticks : 0;
}

}  // namespace tuneplay
