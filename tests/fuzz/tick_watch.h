// What the fuzz targets check on every tick: the chip sees only the registers that a tick may
// write (the operator, frequency, key and feedback registers of channels 0..8), and a tick makes
// no more writes than the tune's size allows, so it ends in bounded time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/machine.h"
#include "player/opl_tables.h"
#include "player/player.h"
#include "tests/fuzz/lean_pc.h"

namespace fuzz {

// The registers a tick may write: for each channel its two operators in the 0x20, 0x40, 0x60,
// 0x80 and 0xE0 groups, and 0xA0, 0xB0 and 0xC0 plus the channel.
constexpr std::array<bool, 256> TickRegisters() {
  std::array<bool, 256> allowed{};
  for (int channel = 0; channel < player::kChannelCount; ++channel) {
    for (int group : {0x00, 0x20, 0x40, 0x60, 0xC0}) {
      allowed[player::OperatorOffsets[channel] + group] = true;
      allowed[player::OperatorOffsets[channel] + 3 + group] = true;
    }
    allowed[0xA0 + channel] = allowed[0xB0 + channel] = allowed[0xC0 + channel] = true;
  }
  return allowed;
}

// The ticks a tune gets: what there is to play grows with what its bytes hold (orders, lines,
// notes, effects), so its ticks do too, 4 a byte, up to `most`. A pattern takes 64 lines of
// Speed ticks: a short input reaches deep positions through low Speeds, pattern breaks and order
// jumps, which the fuzzer finds.
constexpr size_t TicksFor(size_t tune_size, size_t most) {
  return tune_size < most / 4 ? tune_size * 4 : most;
}

// Interrupts off while it lives, back on at its end.
class TicksWithInterruptsOff {
 public:
  explicit TicksWithInterruptsOff(platform::Machine& machine) : machine_(machine) {
    machine_.DisableInterrupts();
  }
  ~TicksWithInterruptsOff() { machine_.EnableInterrupts(); }
  TicksWithInterruptsOff(const TicksWithInterruptsOff&) = delete;
  TicksWithInterruptsOff& operator=(const TicksWithInterruptsOff&) = delete;

 private:
  platform::Machine& machine_;
};

[[noreturn]] inline void Fail(const char* what, unsigned a, unsigned b) {
  std::fprintf(stderr, "fuzz check failed: %s (%u, %u)\n", what, a, b);
  std::abort();
}

class TickWatch {
 public:
  explicit TickWatch(LeanPc& pc) { pc.OnChipWrite(&TickWatch::Written, this); }
  TickWatch(const TickWatch&) = delete;  // the LeanPc holds its address
  TickWatch& operator=(const TickWatch&) = delete;

  // One tick, made by calling the player's timer handler as an interrupt would (interrupts off;
  // the handler ticks while the player is paused for the real interrupts), checked against the
  // bound: at most one note per 3 bytes of the tune, 16 writes each, then the effects and a fade
  // refresh. Returns the tick's writes. A target that gives many ticks turns interrupts off
  // around all of them (TicksWithInterruptsOff): turning them on after each tick is a safe point
  // of the machine's own, which no tune can change.
  unsigned Tick(platform::Machine& machine, player::Player& player, size_t tune_size) {
    const uint64_t bound = (tune_size / 3 + 1) * 16 + 9 * 5 + 9;
    writes_ = 0;
    in_tick_ = true;
    const bool enabled = machine.InterruptsEnabled();
    if (enabled) machine.DisableInterrupts();
    const bool paused = player.PlayerPaused;
    player.PlayerPaused = false;
    machine.Call(player.TimerHandlerAddress());
    player.PlayerPaused = paused;
    if (enabled) machine.EnableInterrupts();
    in_tick_ = false;
    if (writes_ > bound) Fail("a tick made more writes than the tune allows", writes_, bound);
    if (player.LineNumber() > 63) Fail("LineNumber left 0..63", player.LineNumber(), 0);
    const player::ReplayState& replay = player.Replay();
    if (replay.OrderCount != 0 && replay.OrderPos >= replay.OrderCount) {
      Fail("OrderPos at or beyond OrderCount", replay.OrderPos, replay.OrderCount);
    }
    return writes_;
  }

 private:
  static void Written(void* context, uint8_t reg, uint8_t) {
    TickWatch& watch = *static_cast<TickWatch*>(context);
    if (!watch.in_tick_) return;
    static constexpr std::array<bool, 256> kAllowed = TickRegisters();
    if (!kAllowed[reg]) Fail("a tick wrote a register the player may not write", reg, 0);
    ++watch.writes_;
  }

  bool in_tick_ = false;
  unsigned writes_ = 0;
};

}  // namespace fuzz
