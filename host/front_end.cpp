/*
 * Hooks a front end's methods into the machine as its observers and, for a run on the calling
 * thread, then starts the program.
 */
#include "host/front_end.h"

namespace host {

void Attach(platform::Machine& machine, FrontEnd& front_end) {
  if (front_end.WantsRefreshes()) {
    machine.OnRetraceStart(
        [&machine, &front_end](uint64_t refresh) { front_end.OnRefresh(machine, refresh); });
  }
  machine.OnOplWrite([&front_end](uint8_t reg, uint8_t value, platform::EmuTime time) {
    front_end.OnOplWrite(reg, value, time);
  });
  machine.OnIdle([&front_end](platform::EmuTime time_left) { front_end.OnProgramIdle(time_left); });
}

int RunAttached(platform::Machine& machine, FrontEnd& front_end,
                const std::function<void()>& main) {
  // Before Run, so that the program's first retraces and register writes already reach the front
  // end.
  Attach(machine, front_end);
  return machine.Run(main);
}

}  // namespace host
