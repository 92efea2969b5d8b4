// What every tool's main does around its own work, so that all of them end alike:
//   - SIGPIPE is ignored: a write to a pipe whose reader has gone fails with EPIPE and is reported
//     ("PROGRAM: standard output: Broken pipe", exit 1) instead of ending the process unseen;
//     SIGXFSZ likewise, so that a file past ulimit -f is "PATH: File too large", exit 1, with
//     its temporary removed;
//   - SIGINT, SIGTERM and SIGHUP remove every temporary file of the safe writer
//     (formats::RemoveTemporaries) and end the process by the same signal, so that the shell sees
//     128 + N. A signal that the tool blocks for its own watcher (host::SignalWatcher) never
//     reaches these handlers; one that was ignored when the tool started stays ignored (nohup);
//   - std::bad_alloc, or a thread whose stack cannot be had, is "PROGRAM: out of memory", exit 1,
//     with nothing left behind. On the main thread it unwinds to here, so every destructor runs
//     (a terminal in raw mode is given back, unfinished outputs are removed); on another thread
//     it ends in std::terminate, whose handler removes the temporaries, puts the terminal back in
//     the mode it had at the start and exits;
//   - at the end, standard output is flushed and checked as coreutils' close_stdout does: a
//     closed, full or broken standard output that was written to is "PROGRAM: standard output:
//     REASON", exit 1 (nothing written to a closed one is no failure). A failed standard error
//     makes the exit status 1 without a message, for want of a place to put it.
//
//   int ToolMain(int argc, char** argv) { ... }  // the tool's own work
//   int main(int argc, char** argv) { return tools_common::RunTool(kProgram, argc, argv, ToolMain);
//   }
#pragma once

#include "host/exit_status.h"

namespace tools_common {

inline constexpr int kFailureExitCode = 1;
using host::kSignalExitBase;  // the shell's 128 + N for a run ended by signal N

// Runs `tool` with the handling above; returns the exit status for main to return. Called once,
// first thing in main, before any thread is started. `program` is the tool's name for messages.
int RunTool(const char* program, int argc, char** argv, int (*tool)(int argc, char** argv));

}  // namespace tools_common
