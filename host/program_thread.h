// The emulated PC's program line on a thread of its own, so that the host's thread is free for
// the window or the terminal. The machine's real clock paces the program; the host only watches.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "platform/machine.h"

namespace host {

class ProgramThread {
 public:
  // Starts `main` on `machine` at once. `on_end` runs on the program thread after Run returns
  // (to wake the front end).
  ProgramThread(platform::Machine& machine, std::function<void()> main,
                std::function<void()> on_end);
  ~ProgramThread();  // powers the machine off if the program still runs, then joins
  ProgramThread(const ProgramThread&) = delete;
  ProgramThread& operator=(const ProgramThread&) = delete;

  bool Finished() const { return finished_.load(std::memory_order_acquire); }
  // Waits for the program to end and returns its exit code.
  int Join();

 private:
  platform::Machine& machine_;
  std::atomic<bool> finished_{false};
  int exit_code_ = 0;
  std::thread thread_;
};

}  // namespace host
