// A machine wired to the host it runs on: the host's own files, its local time of day for the
// real clock, and the running executable's path as the program's own.
#pragma once

#include "platform/machine.h"

namespace host {

// `config` with what it leaves unset filled in from the host: files (HostFileSystem), the time
// of day (the host's local time, real clock only) and the executable path (/proc/self/exe).
platform::MachineConfig OnThisHost(platform::MachineConfig config = {});

}  // namespace host
