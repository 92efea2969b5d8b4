#include "tools/tuneplay/status_board.h"

namespace tuneplay {

void StatusBoard::OnNewFile(std::function<void()> on_new_file) {
  on_new_file_ = std::move(on_new_file);
}

void StatusBoard::Publish(const Status& status, const std::string& file, Clock::time_point at) {
  bool new_file = false;
  {
    std::lock_guard lock(mutex_);
    new_file = !latest_ || file != latest_->file;
    latest_ = Entry{at, status, file};
    waiting_.push_back(*latest_);
    if (waiting_.size() > kMostWaiting) {
      heard_ = std::move(waiting_.front());
      waiting_.pop_front();
    }
  }
  if (new_file && on_new_file_) on_new_file_();  // outside the lock: it may take others
}

std::optional<Status> StatusBoard::Take(std::string& file) const {
  std::lock_guard lock(mutex_);
  if (!latest_) return std::nullopt;
  file = latest_->file;
  return latest_->status;
}

std::optional<Status> StatusBoard::TakeHeard(std::string& file, Clock::time_point now) {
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
