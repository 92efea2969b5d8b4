// PlayTune over arbitrary bytes with their length, then ticks in proportion to their length
// until the song has looped or only silence is left (loop_watch.h), or the ticks have made as
// many chip writes as an input is given:
// nothing is read outside the bytes (AddressSanitizer: the engine plays a copy in a heap block
// of exactly that size), every tick writes only the registers a tick may write and ends within
// its bound, and the engine's position stays in range whatever Speed, breaks and jump markers
// the bytes hold.
//
// Every tune that walks is also described by tuneplay's --info printer (to a stream that keeps
// nothing).
//
// The last byte also sets up a master-volume fade (its speed and target), so that fades run
// together with the tune.
//
// The work an input cannot change is left out: the driver's waits on the chip and the chip's
// register file, which only the synthesis reads, and the BIOS clock the timer handler hands on to
// (lean_pc.h); the safe point of turning interrupts on after every tick (tick_watch.h); the ticks
// that repeat what was checked (loop_watch.h); and the chip reset of a StopTune after the ticks
// (the next input's PlayTune makes it, before the copy it played is let go).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>

#include "tests/fuzz/lean_pc.h"
#include "tests/fuzz/loop_watch.h"
#include "tests/fuzz/tick_watch.h"
#include "tools/tuneplay/tune_info.h"

namespace {

// An input's ticks end at whichever bound comes first. 1,000 ticks are 20 s at 50 Hz (a pattern
// at Speed 15); deeper positions come from low Speeds, breaks and jumps, which the fuzzer finds
// in short inputs. Writes cost the most (the driver's 28 status reads each): a real tune such as
// the intro's writes about 21 a tick, 41,786 in 2,000 ticks, 5 ms under the sanitizers; 2,048
// writes are about 100 of its ticks, and more than any seed of our own makes in all of its.
constexpr size_t kMaxTicks = 1000;
constexpr size_t kMaxWrites = 2048;

struct Rig {
  platform::Machine machine;
  fuzz::LeanPc pc{machine};
  player::Player player{pc};
  fuzz::TickWatch watch{pc};
  fuzz::LoopWatch loop;
  std::unique_ptr<uint8_t[]> tune;  // what the engine plays; stays until the next PlayTune
  Rig() {
    player.InstallPlayer();
    pc.LeanChip();
    pc.SkipCallsTo(player.Control().SavedTimerVector);  // the BIOS clock
    player.PlayerPaused = true;                         // the target ticks the engine itself
  }
};

// A stream that takes --info's text and keeps none of it.
std::FILE* DiscardingStream() {
  cookie_io_functions_t discard{};
  discard.write = [](void*, const char*, size_t size) { return static_cast<ssize_t>(size); };
  return fopencookie(nullptr, "w", discard);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Rig rig;
  player::Player& player = rig.player;
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
  if (size > 0) std::memcpy(copy.get(), data, size);
  const std::span<const uint8_t> tune(copy.get(), size);
  player.MasterVolume = 64;
  player.FadeSpeed = 0;
  const player::PlayResult result = player.PlayTune(tune);
  rig.tune = std::move(copy);  // the tune before this one has been stopped: nothing reads it
  if (result != player::kTunePlays && result != player::kNotRadTune &&
      result != player::kWrongVersion) {
    fuzz::Fail("PlayTune gave a code it cannot give here", result, 0);
  }
  if (const player::TuneLayout layout = player::WalkTune(tune);
      layout.status == player::WalkStatus::kOk) {
    static std::FILE* const discard = DiscardingStream();
    tuneplay::PrintTuneInfo(discard, tune, layout);
  }
  if (result == player::kTunePlays && size > 0) {
    const uint8_t last = data[size - 1];
    player.FadeTarget = last & 0x3F;
    player.FadeSpeed = static_cast<int16_t>(static_cast<int8_t>(last) * 4);
  }
  // A refused tune leaves the engine idle, and an idle tick without a fade writes nothing: a few
  // ticks show that; the time goes to tunes that play.
  if (result != player::kTunePlays) {
    for (int i = 0; i < 4; ++i) {
      const unsigned writes = rig.watch.Tick(rig.machine, player, size);
      if (writes != 0) fuzz::Fail("an idle tick wrote the chip", writes, result);
    }
    return 0;
  }
  const size_t ticks = fuzz::TicksFor(size, kMaxTicks);
  rig.loop.Clear();
  {
    const fuzz::TicksWithInterruptsOff interrupts_off(rig.machine);
    size_t writes = 0;
    for (size_t i = 0; i < ticks && writes < kMaxWrites && !rig.loop.NothingNew(player, ticks - i);
         ++i) {
      writes += rig.watch.Tick(rig.machine, player, size);
    }
  }
  player.FadeSpeed = 0;
  return 0;
}
