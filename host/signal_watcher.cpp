/*
 * Blocks a set of signals in the constructing thread, then passes those that arrive to a callback
 * on a dedicated thread, until the destructor stops that thread and puts the old mask back.
 */
#include "host/signal_watcher.h"

#include "host/thread_name.h"

namespace host {
namespace {

// Sent by the destructor to end the wait.
constexpr int kStopSignal = SIGUSR2;

}  // namespace

SignalWatcher::SignalWatcher(std::function<void(int signal_number)> on_signal) {
  sigemptyset(&watched_);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, kStopSignal}) {
    sigaddset(&watched_, signal_number);
  }
  // Must come before the thread starts: sigwait needs its signals blocked, and the new thread
  // inherits this mask.
  pthread_sigmask(SIG_BLOCK, &watched_, &previous_mask_);
  thread_ = std::thread([this, on_signal = std::move(on_signal)] {
    NameThisThread("signals");
    for (;;) {
      int signal_number = 0;
      if (sigwait(&watched_, &signal_number) != 0) continue;
      if (signal_number == kStopSignal) return;
      on_signal(signal_number);
    }
  });
}

SignalWatcher::~SignalWatcher() {
  pthread_kill(thread_.native_handle(), kStopSignal);
  thread_.join();
  pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

}  // namespace host
