// Names the calling thread as top, ps -L, perf and /proc/PID/task/*/comm show it: each of the
// host's threads says what it is for (at most 15 characters; longer names are cut).
#pragma once

namespace host {

void NameThisThread(const char* name);

}  // namespace host
