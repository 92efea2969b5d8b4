/*
 * Hands playback statuses from the thread that publishes them to the one that draws. Publish
 * queues each status with its time; TakeHeard moves those whose delay has passed, oldest first,
 * into the one heard slot and gathers the channels' peaks on the way. One mutex guards the queue,
 * the slot and the peaks, while the new-file callback runs without it.
 */
#include "tools/tuneplay/status_board.h"

#include <algorithm>

namespace tuneplay {

// Stored without the lock and read by Publish without it, so it must be set before another thread
// publishes.
void StatusBoard::OnNewFile(std::function<void()> on_new_file) {
  on_new_file_ = std::move(on_new_file);
}

void StatusBoard::Publish(const playback::Status& status, const std::string& file,
                          Clock::time_point at) {
  bool new_file = false;
  {
    std::lock_guard lock(mutex_);
    const Entry* latest = Latest();
    new_file = latest == nullptr || file != latest->file;
    waiting_.push_back(Entry{at, status, file});
    if (waiting_.size() > kMostWaiting) Hear();
  }
  if (new_file && on_new_file_) on_new_file_();  // outside the lock: it may take others
}

const StatusBoard::Entry* StatusBoard::Latest() const {
  if (!waiting_.empty()) return &waiting_.back();
  return heard_ ? &*heard_ : nullptr;
}

std::optional<playback::Status> StatusBoard::Take(std::string& file) const {
  std::lock_guard lock(mutex_);
  const Entry* latest = Latest();
  if (latest == nullptr) return std::nullopt;
  file = latest->file;
  return latest->status;
}

std::optional<playback::Status> StatusBoard::TakeHeard(std::string& file, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  while (!waiting_.empty() && waiting_.front().at + heard_after_ <= now) Hear();
  if (!heard_) return std::nullopt;
  file = heard_->file;
  playback::Status status = heard_->status;
  for (size_t channel = 0; channel < status.channels.size(); ++channel) {
    status.channels[channel].peak =
        std::max(status.channels[channel].peak, peaks_since_take_[channel]);
  }
  // Only the peaks start over; heard_ stays, so a take with nothing newly heard repeats the last
  // status with its own peaks.
  peaks_since_take_ = {};
  return status;
}

void StatusBoard::Hear() {
  heard_ = std::move(waiting_.front());
  waiting_.pop_front();
  for (size_t channel = 0; channel < peaks_since_take_.size(); ++channel) {
    peaks_since_take_[channel] =
        std::max(peaks_since_take_[channel], heard_->status.channels[channel].peak);
  }
}

}  // namespace tuneplay
