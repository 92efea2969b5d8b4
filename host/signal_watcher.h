// Signals from outside the program, taken on a thread of their own.
//
// Made before any other thread, the watcher blocks SIGINT, SIGTERM, SIGHUP and SIGQUIT for the
// whole process (threads started later inherit the mask) and waits for them with sigwait, so the
// reaction can use any function: SIGINT is the user's interrupt key and becomes a Ctrl-Break on
// the PC; the others switch the PC off. Either way the run ends through the front end's normal
// path, which gives the terminal back.
#pragma once

#include <pthread.h>

#include <csignal>
#include <functional>
#include <thread>

namespace host {

class SignalWatcher {
 public:
  explicit SignalWatcher(std::function<void(int signal_number)> on_signal);
  ~SignalWatcher();
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

 private:
  sigset_t watched_{};
  sigset_t previous_mask_{};
  std::thread thread_;
};

}  // namespace host
