// When the ticks of a tune can bring nothing that the fuzz targets have not checked already.
//
// What a tick checks (tick_watch.h) is which registers it writes, how many, and where the engine
// stands. Besides moving pitches and volumes, all of that follows from the tune's bytes and the
// engine's control state before a line tick: where it is in the song (OrderPos, LineNumber,
// LinePtr), its Speed, the tone-slide speed and target each channel keeps across lines, and
// whether a fade runs (nine volume writes a tick while it does). The line decides which entries
// play and which slides run until the next line.
//
//   - The song has looped: a line tick begins in a control state seen before. From there the
//     same lines play again at the same times, with the same writes in number and kind; only
//     the values that the slides and the fade move differ, and no check looks at those.
//   - The rest is silence: no slide and no fade runs, and the next line tick lies beyond the
//     ticks left. Those ticks only count the line down; none writes anything.
//
// An engine that plays no tune makes no line ticks and never loops; the targets give those few
// ticks anyway.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "player/player.h"

namespace fuzz {

class LoopWatch {
 public:
  // Forgets every state seen: for the next tune.
  void Clear() {
    for (size_t i = 0; i < count_; ++i) slots_[slot_of_[i]] = kEmpty;
    count_ = 0;
  }

  // Call before each tick, with the ticks still to give (this one included). True when they can
  // bring nothing new: the song has looped, or the rest is silence.
  bool NothingNew(const player::Player& player, size_t ticks_left) {
    const player::ReplayState& replay = player.Replay();
    if (!player.TunePlaying()) return false;
    if (replay.SpeedCount != 0) return replay.SpeedCount >= ticks_left && Silent(player);
    return Seen(ControlState(player));
  }

 private:
  // The control state packed into bytes, so that it compares and hashes as a whole.
  using State = std::array<uint8_t, 2 + 4 + 1 + 1 + 1 + player::kChannelCount * 3>;
  static constexpr size_t kMaxStates = 4096;  // line ticks; a target gives at most 2,000 ticks
  static constexpr size_t kSlots = 2 * kMaxStates;
  static constexpr uint32_t kEmpty = UINT32_MAX;

  // No slide runs and no fade: a tick that does not play a line writes nothing. A plain loop:
  // the targets' own code stays out of the coverage instrumentation, a library algorithm would
  // not.
  static bool Silent(const player::Player& player) {
    const player::ReplayState& replay = player.Replay();
    if (player.FadeSpeed != 0) return false;
    for (int c = 0; c < player::kChannelCount; ++c) {
      if (replay.PitchSlide[c] != 0 || replay.VolumeSlide[c] != 0 || replay.ToneSlideActive[c]) {
        return false;
      }
    }
    return true;
  }

  static State ControlState(const player::Player& player) {
    const player::ReplayState& replay = player.Replay();
    State state{};
    size_t at = 0;
    const auto put = [&](const void* value, size_t size) {
      std::memcpy(state.data() + at, value, size);
      at += size;
    };
    put(&replay.OrderPos, 2);
    put(&replay.LinePtr, 4);
    put(&replay.LineNumber, 1);
    put(&replay.Speed, 1);
    const uint8_t fading = player.FadeSpeed != 0;
    put(&fading, 1);
    put(replay.ToneSlideSpeed.data(), player::kChannelCount);
    put(replay.ToneSlideTarget.data(), player::kChannelCount * 2);
    return state;
  }

  // Whether `state` was seen before; if not, it is kept.
  bool Seen(const State& state) {
    size_t slot = Hash(state) & (kSlots - 1);
    while (slots_[slot] != kEmpty) {
      if (Same(states_[slots_[slot]], state)) return true;
      slot = (slot + 1) & (kSlots - 1);
    }
    if (count_ < kMaxStates) {
      slots_[slot] = static_cast<uint32_t>(count_);
      slot_of_[count_] = static_cast<uint32_t>(slot);
      states_[count_++] = state;
    }
    return false;
  }

  // Byte by byte: libFuzzer takes the operands of a memcmp for its dictionary.
  static bool Same(const State& a, const State& b) {
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

  // FNV-1a.
  static uint64_t Hash(const State& state) {
    uint64_t hash = 14695981039346656037u;
    for (uint8_t byte : state) hash = (hash ^ byte) * 1099511628211u;
    return hash;
  }

  // Fixed tables rather than containers: no allocation, and no library template in the
  // instrumented code.
  std::array<State, kMaxStates> states_{};
  std::array<uint32_t, kMaxStates> slot_of_{};  // the slot that names each state
  size_t count_ = 0;
  std::array<uint32_t, kSlots> slots_ = Empty();

  static constexpr std::array<uint32_t, kSlots> Empty() {
    std::array<uint32_t, kSlots> slots{};
    slots.fill(kEmpty);
    return slots;
  }
};

}  // namespace fuzz
