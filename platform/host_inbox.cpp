/*
 * Queues inputs under a mutex and hands them over as one batch in posting order, mirroring whether
 * any wait in an atomic flag that can be polled without the lock.
 */
#include "platform/host_inbox.h"

namespace platform {

void HostInbox::Post(HostInput input) {
  {
    std::lock_guard lock(mutex_);
    inputs_.push_back(input);
    pending_.store(true, std::memory_order_release);
  }
  posted_.notify_all();
}

std::vector<HostInput> HostInbox::TakeAll() {
  std::lock_guard lock(mutex_);
  std::vector<HostInput> taken;
  taken.swap(inputs_);
  pending_.store(false, std::memory_order_release);
  return taken;
}

void HostInbox::WaitUntil(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  // The predicate ignores spurious wakes and returns at once if an input was queued before the
  // wait began.
  posted_.wait_until(lock, deadline, [this] { return !inputs_.empty(); });
}

}  // namespace platform
