#include "tools/tuneplay/offline_run.h"

#include <algorithm>

#include "host/host_machine.h"
#include "platform/emu_time.h"
#include "playback/fade_out.h"
#include "playback/loop_watch.h"
#include "player/player.h"

namespace tuneplay {

RunOutcome RunOffline(const Options& options, const RunTaps& taps) {
  platform::MachineConfig config;
  config.clock = platform::ClockKind::kVirtual;
  config.has_opl2 = options.has_chip;
  config.files = options.inputs;
  platform::Machine machine(host::OnThisHost(config));
  player::Player player(machine);  // outlives the program's main: the exit hook runs after it

  if (taps.port_write) {
    machine.OnPortWrite([&](uint16_t port, uint8_t value, platform::EmuTime) {
      taps.port_write(port, value, player.TicksBegun());
    });
  }
  if (taps.opl_write) machine.OnOplWrite(taps.opl_write);
  playback::LoopWatch watch(player);
  if (options.loops) machine.OnSafePoint([&watch] { watch.Observe(); });

  RunOutcome outcome;
  outcome.machine_exit_code = machine.Run([&] {
    player.InstallPlayer();
    outcome.result =
        player.PlayTuneFile(options.file, options.OffsetOf(options.file), options.size);
    if (outcome.result != player::kTunePlays) return;
    outcome.start_time = machine.Now();
    if (taps.started) taps.started();
    watch.Start();
    if (options.loops) {
      // In steps of 1 ms, so that the fade starts right after the last loop's tick; the run
      // ends when the fade has, or at the --ticks or --seconds bound if that comes first.
      playback::FadeOutAfterLoops fade(machine, player, watch, options.loops);
      const platform::EmuTime end =
          machine.Now() + options.play_ms.value_or(kMaxLoopsPlayMs) * platform::kNsPerMs;
      while (machine.Now() < end && !fade.Finished()) {
        if (options.ticks && player.TicksFinished() >= *options.ticks) break;
        machine.Delay(1);
      }
    } else if (options.ticks) {
      // The tick runs inside the timer interrupt; a wait of 1 ms ends well before the next one
      // (20 ms at 50 Hz), so the program ends right after the N-th tick has returned.
      while (player.TicksFinished() < *options.ticks) machine.Delay(1);
    } else {
      uint64_t remaining = options.play_ms.value_or(kDefaultPlayMs);
      while (remaining > 0) {
        const uint16_t step = static_cast<uint16_t>(std::min<uint64_t>(remaining, 60'000));
        machine.Delay(step);
        remaining -= step;
      }
    }
    outcome.stop_time = machine.Now();
    if (taps.ended) taps.ended();
  });
  outcome.ticks = player.TicksBegun();
  outcome.end_time = machine.Now();
  return outcome;
}

}  // namespace tuneplay
