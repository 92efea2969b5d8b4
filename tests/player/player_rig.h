// A machine with a player on it, and what the tests observe: the register writes that reach the
// chip, each tagged with the number of PlayerTick calls begun when it was made.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "player/player.h"
#include "tests/player/tune_builder.h"

namespace player_test {

struct RegWrite {
  uint8_t reg;
  uint8_t value;
  bool operator==(const RegWrite&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const RegWrite& w) {
  return os << std::hex << "{" << int(w.reg) << ", " << int(w.value) << "}" << std::dec;
}

struct TaggedWrite {
  uint64_t tick;
  RegWrite write;
};

class PlayerRig {
 public:
  explicit PlayerRig(platform::MachineConfig config = {})
      : machine(std::move(config)), player(machine) {
    machine.OnOplWrite([this](uint8_t reg, uint8_t value, platform::EmuTime) {
      writes.push_back({player.TicksBegun(), {reg, value}});
    });
  }

  int Run(const std::function<void()>& main) { return machine.Run(main); }

  // Inside Run: installs the player with the handler paused (the test plays the ticks itself),
  // starts `tune` and forgets the writes made so far.
  player::PlayResult StartPaused(const Bytes& tune) {
    player.InstallPlayer();
    player.StopTune();  // the tune that played may no longer be read
    tune_ = tune;
    player.PlayerPaused = true;
    const player::PlayResult result = player.PlayTune(tune_);
    writes.clear();
    return result;
  }

  // Inside Run, after InstallPlayer: one tick, made by calling the timer handler as an interrupt
  // would (interrupts off; the handler ticks while the player is paused for the real
  // interrupts); returns its writes.
  std::vector<RegWrite> Tick() {
    const size_t first = writes.size();
    machine.DisableInterrupts();
    const bool paused = player.PlayerPaused;
    player.PlayerPaused = false;
    machine.Call(player.TimerHandlerAddress());
    player.PlayerPaused = paused;
    machine.EnableInterrupts();
    return Since(first);
  }

  // Inside Run, after InstallPlayer: the exit hook, called as the exit-procedure chain calls it.
  void ExitHook() { machine.Call(player.ExitHookAddress()); }
  // Inside Run: `count` ticks; returns the writes of all of them.
  std::vector<RegWrite> Ticks(int count) {
    std::vector<RegWrite> all;
    for (int i = 0; i < count; ++i) {
      auto some = Tick();
      all.insert(all.end(), some.begin(), some.end());
    }
    return all;
  }

  std::vector<RegWrite> Since(size_t first) const {
    std::vector<RegWrite> out;
    for (size_t i = first; i < writes.size(); ++i) out.push_back(writes[i].write);
    return out;
  }

  // Inside Run: the writes that `action` makes.
  std::vector<RegWrite> WritesOf(const std::function<void()>& action) {
    const size_t first = writes.size();
    action();
    return Since(first);
  }

  platform::Machine machine;
  player::Player player;
  std::vector<TaggedWrite> writes;

 private:
  Bytes tune_;
};

// Whether `writes` holds a write of `value` to `reg`.
inline bool Wrote(const std::vector<RegWrite>& writes, uint8_t reg, uint8_t value) {
  for (const RegWrite& w : writes) {
    if (w.reg == reg && w.value == value) return true;
  }
  return false;
}
inline bool WroteReg(const std::vector<RegWrite>& writes, uint8_t reg) {
  for (const RegWrite& w : writes) {
    if (w.reg == reg) return true;
  }
  return false;
}

}  // namespace player_test
