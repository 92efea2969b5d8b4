// PlayTune over arbitrary bytes with their length, then a few thousand ticks: nothing is read
// outside the bytes (AddressSanitizer: libFuzzer hands over a block of exactly that size), every
// tick writes only the registers a tick may write and ends within its bound, and the engine's
// position stays in range whatever Speed, breaks and jump markers the bytes hold.
//
// Every tune that walks is also described by tuneplay's --info printer (to a null stream).
//
// The last byte also sets up a master-volume fade (its speed and target), so that fades run
// together with the tune.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "tests/fuzz/tick_watch.h"
#include "tools/tuneplay/tune_info.h"

namespace {

constexpr int kTicks = 2000;

struct Rig {
  platform::Machine machine;
  player::Player player{machine};
  fuzz::TickWatch watch{machine};
  Rig() {
    player.InstallPlayer();
    player.PlayerPaused = true;  // the target ticks the engine itself
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Rig rig;
  player::Player& player = rig.player;
  const std::span<const uint8_t> tune(data, size);
  player.MasterVolume = 64;
  player.FadeSpeed = 0;
  const player::PlayResult result = player.PlayTune(tune);
  if (result != player::kTunePlays && result != player::kNotRadTune &&
      result != player::kWrongVersion) {
    fuzz::Fail("PlayTune gave a code it cannot give here", result, 0);
  }
  if (player::WalkTune(tune).status == player::WalkStatus::kOk) {
    static std::FILE* const null_stream = std::fopen("/dev/null", "w");
    tuneplay::PrintTuneInfo(null_stream, tune, player::WalkTune(tune));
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
  }
  for (int i = 0; result == player::kTunePlays && i < kTicks; ++i) {
    rig.watch.Tick(rig.machine, player, size);
  }
  player.FadeSpeed = 0;
  player.StopTune();  // the bytes go back to libFuzzer: nothing may read them any more
  return 0;
}
