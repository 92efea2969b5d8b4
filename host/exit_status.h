// The shell's exit status for a process ended by a signal: 128 + the signal's number (130 after
// SIGINT, 143 after SIGTERM). Every tool that ends by a signal, or says it was stopped as a
// signal would have stopped it (the page's stop of a render, as Ctrl-C), takes it from here.
#pragma once

namespace host {

inline constexpr int kSignalExitBase = 128;

}  // namespace host
