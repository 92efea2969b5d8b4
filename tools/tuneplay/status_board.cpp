#include "tools/tuneplay/status_board.h"

namespace tuneplay {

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
    if (waiting_.size() > kMostWaiting) {
      heard_ = std::move(waiting_.front());
      waiting_.pop_front();
    }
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
  while (!waiting_.empty() && waiting_.front().at + heard_after_ <= now) {
    heard_ = std::move(waiting_.front());
    waiting_.pop_front();
  }
  if (!heard_) return std::nullopt;
  file = heard_->file;
  return heard_->status;
}

}  // namespace tuneplay
