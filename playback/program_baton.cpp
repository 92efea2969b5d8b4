/*
 * Runs the program's body on a second thread and passes a single turn between it and the caller,
 * so that one waits while the other works. Call stores a job and gives the turn away; NextJob,
 * called from the body, gives it back and sleeps until the next job. The mutex guards the shared
 * state but is not held while the body runs.
 */
#include "playback/program_baton.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace playback {

struct ProgramBaton::Turns {
  enum class Turn { kCaller, kProgram };

  void WaitForCallersTurn(std::unique_lock<std::mutex>& lock) {
    turn_changed.wait(lock, [this] { return turn == Turn::kCaller; });
  }
  void RethrowFailure() {
    if (!failure) return;
    // Cleared before the throw, so a later call cannot throw it again.
    std::exception_ptr thrown = std::exchange(failure, nullptr);
    std::rethrow_exception(thrown);
  }

  mutable std::mutex mutex;
  std::condition_variable turn_changed;
  Turn turn = Turn::kCaller;
  bool ended = false;
  bool finishing = false;
  std::function<void()> job;
  std::exception_ptr failure;
  std::thread thread;
};

ProgramBaton::ProgramBaton() : turns_(std::make_unique<Turns>()) {}

ProgramBaton::~ProgramBaton() {
  Finish();
}

void ProgramBaton::Start(std::function<void()> body) {
  Turns& t = *turns_;
  std::unique_lock lock(t.mutex);
  t.turn = Turns::Turn::kProgram;
  // One run per object: assigning over a joinable std::thread ends the process, and `ended` is not
  // set back. The lock held here keeps the body from starting before the wait below releases it.
  t.thread = std::thread([&t, body = std::move(body)] {
    {
      // The caller's turn ends with its wait below: the body starts once the caller waits.
      std::unique_lock program_lock(t.mutex);
      t.turn_changed.wait(program_lock, [&t] { return t.turn == Turns::Turn::kProgram; });
    }
    std::exception_ptr failure;
    try {
      body();
    } catch (...) {
      // An exception leaving a thread's function would end the process, so it is kept for Call to
      // rethrow.
      failure = std::current_exception();
    }
    std::lock_guard end_lock(t.mutex);
    t.ended = true;
    t.failure = failure;
    t.turn = Turns::Turn::kCaller;
    t.turn_changed.notify_all();
  });
  t.turn_changed.notify_all();
  t.WaitForCallersTurn(lock);
}

bool ProgramBaton::Call(std::function<void()> job) {
  Turns& t = *turns_;
  std::unique_lock lock(t.mutex);
  // With the body gone, nobody would hand the turn back and the wait below would not end.
  if (t.ended) return false;
  t.job = std::move(job);
  t.turn = Turns::Turn::kProgram;
  t.turn_changed.notify_all();
  t.WaitForCallersTurn(lock);
  t.RethrowFailure();
  return true;
}

std::function<void()> ProgramBaton::NextJob() {
  Turns& t = *turns_;
  std::unique_lock lock(t.mutex);
  t.job = nullptr;
  t.turn = Turns::Turn::kCaller;
  t.turn_changed.notify_all();
  t.turn_changed.wait(lock, [&t] { return t.turn == Turns::Turn::kProgram; });
  // The body must return on the empty job; asking again would leave it and Finish waiting for each
  // other.
  if (t.finishing) return nullptr;
  return std::move(t.job);
}

void ProgramBaton::Finish() {
  Turns& t = *turns_;
  {
    std::unique_lock lock(t.mutex);
    // Not started or already joined, so the destructor may follow an explicit Finish.
    if (!t.thread.joinable()) return;
    if (!t.ended) {
      t.finishing = true;
      t.turn = Turns::Turn::kProgram;
      t.turn_changed.notify_all();
      t.turn_changed.wait(lock, [&t] { return t.ended; });
    }
  }
  t.thread.join();
}

bool ProgramBaton::Ended() const {
  std::lock_guard lock(turns_->mutex);
  return turns_->ended;
}

}  // namespace playback
