// Input in, for a front end that runs in real time: the host's thread takes the user's input to
// the machine while the program runs on a thread of its own. Only the real-time runner
// (host/realtime_runner.h) calls it; a front end on the virtual clock gives its input as a script
// from OnRefresh instead (host/front_end.h).
#pragma once

#include "platform/machine.h"

namespace host {

class ProgramThread;

class InputLoop {
 public:
  virtual ~InputLoop() = default;

  // The host's thread: takes the user's input to the machine (PostKey, PostCtrlBreak,
  // RequestPowerOff) until `program` has ended.
  virtual void TakeInput(platform::Machine& machine, const ProgramThread& program) = 0;

  // Any thread: something changed (a new frame, the program's end); TakeInput looks again soon.
  virtual void Wake() = 0;
};

}  // namespace host
