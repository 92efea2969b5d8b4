// The front-end shape: what the emulated PC hands to whatever shows it to a user (or records
// it). Video out and audio out, on the program's thread; nothing else crosses the edge that way.
//
// The SDL window, the terminal, the capture, the recorder and the page
// each implement it. A runner attaches one to a machine (Attach) and runs the program: the
// capture on the calling thread with the virtual clock (RunAttached), its input a script given
// in OnRefresh; the real-time runner (host/realtime_runner.h) on a program thread of its own,
// with a front end that also takes the user's input on the host's thread (host/input_loop.h).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/emu_time.h"
#include "platform/machine.h"

namespace host {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // Video out. Program thread, at the start of vertical retrace `refresh` (counted from 1 since
  // power-on): the machine's frame buffer, DAC and video mode are what the monitor shows now.
  virtual void OnRefresh(platform::Machine& machine, uint64_t refresh) = 0;
  // False for a front end that shows no picture: Attach then registers no retrace observer, so
  // the machine's waits need not wake at each retrace (70 times a second) for nobody, and
  // OnRefresh is never called.
  virtual bool WantsRefreshes() const { return true; }

  // Audio out. Program thread, for every register write that reaches the OPL2 chip, with the
  // emulated time at which the program made it.
  virtual void OnOplWrite(uint8_t reg, uint8_t value, platform::EmuTime time) = 0;

  // Program thread, real clock only: the program begins a wait with `time_left` to spare before
  // its next event (platform::Machine::OnIdle). A front end may draw here, in a wake the program
  // thread makes anyway, instead of waking a thread of its own for it.
  virtual void OnProgramIdle(platform::EmuTime /*time_left*/) {}
};

// Routes the machine's retraces (when it WantsRefreshes) and OPL2 writes to `front_end` (which
// must outlive the run).
void Attach(platform::Machine& machine, FrontEnd& front_end);

// Attaches `front_end` and runs `main` on the calling thread (the virtual clock: input is the
// front end's own script, given in OnRefresh). Returns the program's exit code.
int RunAttached(platform::Machine& machine, FrontEnd& front_end, const std::function<void()>& main);

}  // namespace host
