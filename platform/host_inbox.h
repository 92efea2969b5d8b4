// The machine's only door for other threads: front ends post keys, Ctrl-Break and a power-off
// request here from any thread; the machine takes them in at the program's next safe point.
// A real-clock wait sleeps on this inbox, so a posted input ends the sleep at once.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform {

struct HostInput {
  enum class Kind : uint8_t { kKey, kCtrlBreak, kPowerOff };
  Kind kind;
  uint16_t key_word = 0;
  int exit_code = 0;
};

class HostInbox {
 public:
  void Post(HostInput input);
  // Cheap test for the safe points: is anything waiting?
  bool HasInput() const { return pending_.load(std::memory_order_acquire); }
  std::vector<HostInput> TakeAll();
  // Sleeps until `deadline` or until an input is posted, whichever comes first.
  void WaitUntil(std::chrono::steady_clock::time_point deadline);

 private:
  mutable std::mutex mutex_;
  std::condition_variable posted_;
  std::vector<HostInput> inputs_;
  std::atomic<bool> pending_{false};
};

}  // namespace platform
