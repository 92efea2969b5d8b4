#include "playback/program_baton.h"

#include <utility>

namespace playback {

ProgramBaton::~ProgramBaton() {
  Finish();
}

void ProgramBaton::Start(std::function<void()> body) {
  std::unique_lock lock(mutex_);
  turn_ = Turn::kProgram;
  thread_ = std::thread([this, body = std::move(body)] {
    {
      // The caller's turn ends with its wait below: the body starts once the caller waits.
      std::unique_lock program_lock(mutex_);
      turn_changed_.wait(program_lock, [this] { return turn_ == Turn::kProgram; });
    }
    std::exception_ptr failure;
    try {
      body();
    } catch (...) {
      failure = std::current_exception();
    }
    std::lock_guard end_lock(mutex_);
    ended_ = true;
    failure_ = failure;
    turn_ = Turn::kCaller;
    turn_changed_.notify_all();
  });
  turn_changed_.notify_all();
  WaitForCallersTurn(lock);
}

void ProgramBaton::WaitForCallersTurn(std::unique_lock<std::mutex>& lock) {
  turn_changed_.wait(lock, [this] { return turn_ == Turn::kCaller; });
}

void ProgramBaton::RethrowFailure() {
  if (!failure_) return;
  std::exception_ptr failure = std::exchange(failure_, nullptr);
  std::rethrow_exception(failure);
}

bool ProgramBaton::Call(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  if (ended_) return false;
  job_ = std::move(job);
  turn_ = Turn::kProgram;
  turn_changed_.notify_all();
  WaitForCallersTurn(lock);
  RethrowFailure();
  return true;
}

std::function<void()> ProgramBaton::NextJob() {
  std::unique_lock lock(mutex_);
  job_ = nullptr;
  turn_ = Turn::kCaller;
  turn_changed_.notify_all();
  turn_changed_.wait(lock, [this] { return turn_ == Turn::kProgram; });
  if (finishing_) return nullptr;
  return std::move(job_);
}

void ProgramBaton::Finish() {
  {
    std::unique_lock lock(mutex_);
    if (!thread_.joinable()) return;
    if (!ended_) {
      finishing_ = true;
      turn_ = Turn::kProgram;
      turn_changed_.notify_all();
      turn_changed_.wait(lock, [this] { return ended_; });
    }
  }
  thread_.join();
}

bool ProgramBaton::Ended() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

}  // namespace playback
