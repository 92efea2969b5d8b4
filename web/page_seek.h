// Seeking on the page, with the keys tuneplay seeks with in a terminal: Right and Left 10 s of
// the tune's ticks forward and back, Up and Down to the start of the next and of the previous
// order entry (as played). Forward is the machine fast-forwarded on its virtual clock
// (Machine::FastForward) until the ticks wanted have played: the timer interrupt plays them and
// the chip gets every write at its own emulated time. Back is the tune started again and
// fast-forwarded to the tick wanted.
//
// `Watch` is the program's loop watch (tuneplay's LoopWatch: Start, Observe, TicksPlayed, Loops,
// PlayedOrderPos, PlayedOrderPosBegan). The page shares tuneplay's playback through its few
// calls into it; this file keeps to platform/ and player/.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/emu_time.h"
#include "platform/machine.h"
#include "player/player.h"

namespace web {

inline constexpr double kSeekSeconds = 10.0;
// A fast-forward covers at most this much more than the ticks it waits for take: a bound should
// the player play no ticks.
inline constexpr platform::EmuTime kMostSeekNs = 3'600 * platform::kNsPerSecond;

// BIOS key words' high byte for the cursor keys, whose low byte is 0 (or 0xE0 from the grey
// cursor block).
inline constexpr uint8_t kUpScan = 0x48;
inline constexpr uint8_t kDownScan = 0x50;
inline constexpr uint8_t kLeftScan = 0x4B;
inline constexpr uint8_t kRightScan = 0x4D;

template <class Watch>
class PageSeeker {
 public:
  enum class Outcome : uint8_t { kNoSeek, kSought, kTuneGone };

  PageSeeker(platform::Machine& machine, player::Player& player, Watch& watch,
             const std::string& file, double tick_rate_hz)
      : machine_(machine),
        player_(player),
        watch_(watch),
        file_(file),
        tick_rate_hz_(tick_rate_hz) {
    Started();
  }

  // After each wait: keeps where each order entry that played began.
  void Note() {
    if (watch_.PlayedOrderPos() != entry_starts_.back().order_pos) {
      entry_starts_.push_back({watch_.PlayedOrderPos(), watch_.PlayedOrderPosBegan()});
    }
  }

  // The cursor key `scan`: seeks, or kNoSeek for another key. kTuneGone when the tune, started
  // again, no longer starts. The tune's MasterVolume, `volume`, is kept over a start.
  Outcome Key(uint8_t scan, uint8_t volume) {
    const uint64_t now = watch_.TicksPlayed();
    const auto seconds = static_cast<uint64_t>(std::llround(kSeekSeconds * tick_rate_hz_));
    if (scan == kRightScan) {
      const uint64_t target = player_.TicksFinished() + seconds;
      FastForward(seconds, [&] { return player_.TicksFinished() >= target; });
    } else if (scan == kUpScan) {
      const size_t entries = entry_starts_.size();
      const uint32_t loops = watch_.Loops();
      FastForward(0, [&] { return entry_starts_.size() != entries || watch_.Loops() != loops; });
    } else if (scan == kLeftScan || scan == kDownScan) {
      const uint64_t target = scan == kLeftScan ? (now > seconds ? now - seconds : 0)
                              : entry_starts_.size() >= 2
                                  ? entry_starts_[entry_starts_.size() - 2].ticks
                                  : 0;
      if (player_.PlayTuneFile(file_, 0, 0) != player::kTunePlays) return Outcome::kTuneGone;
      player_.FadeSpeed = 0;
      player_.MasterVolume = volume;
      watch_.Start();
      Started();
      FastForward(target, [&] { return watch_.TicksPlayed() >= target; });
    } else {
      return Outcome::kNoSeek;
    }
    return Outcome::kSought;
  }

 private:
  struct EntryStart {
    uint16_t order_pos;
    uint64_t ticks;  // TicksPlayed when it began
  };

  void Started() { entry_starts_.assign(1, {watch_.PlayedOrderPos(), 0}); }

  // Until `done` holds, the tune stops, or an hour more than `ticks` take has gone by; the watch
  // looks after every step (a step is 1 ms, so at each tick on its own).
  void FastForward(uint64_t ticks, const std::function<bool()>& done) {
    const auto ticks_ns = static_cast<platform::EmuTime>(static_cast<double>(ticks) *
                                                         platform::kNsPerSecond / tick_rate_hz_);
    const platform::EmuTime give_up = machine_.Now() + ticks_ns + kMostSeekNs;
    machine_.FastForward([&] {
      watch_.Observe();
      Note();
      return done() || !player_.TunePlaying() || machine_.Now() >= give_up;
    });
  }

  platform::Machine& machine_;
  player::Player& player_;
  Watch& watch_;
  const std::string& file_;
  double tick_rate_hz_;
  std::vector<EntryStart> entry_starts_;
};

}  // namespace web
