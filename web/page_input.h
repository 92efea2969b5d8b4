// The intro page's keys, taken by the program's side between slices.
//
// The page never calls into the module while the intro is parked at a wait (ASYNCIFY keeps the
// program's stack in the module's memory then, and a call would build its own frames over it).
// It queues the user's keys instead, and the pace takes them in as each slice begins: one line
// each, "key CODE SHIFT CTRL ALT" (KeyboardEvent.code, modifiers 0 or 1).
#pragma once

#include "platform/machine.h"

namespace web {

// Posts the queued keys to `machine`.
void TakePageInput(platform::Machine& machine);

}  // namespace web
