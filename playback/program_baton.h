// The program's main line on a thread of its own, run in turns with its caller: a job is handed
// to the program, the caller waits while it runs, and the program waits while the caller works.
// Exactly one of the two runs at any moment, and every hand-over goes through one mutex, so each
// side sees all that the other did before it (the machine and the player need no locks).
//
// This is how a machine whose Run never returns before the program ends is played a block at a
// time: the program's main line asks for its next job between its waits (NextJob), and the
// caller's Call comes back once the job is done.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace playback {

class ProgramBaton {
 public:
  ProgramBaton() = default;
  ProgramBaton(const ProgramBaton&) = delete;
  ProgramBaton& operator=(const ProgramBaton&) = delete;
  // Ends the program (Finish) and joins its thread.
  ~ProgramBaton();

  // Runs `body` on a new thread and waits until it asks for its first job or has ended.
  void Start(std::function<void()> body);
  // Runs `job` on the program's thread; back when the program asks for its next job or the body
  // has ended. False when the body had ended before. What the body threw reaches the caller
  // here (rethrown once), the program then ended.
  bool Call(std::function<void()> job);
  // The program's next NextJob returns an empty job, so that its main line returns; waits for
  // the body to end and joins the thread.
  void Finish();
  bool Ended() const;

  // From the program's thread: hands the turn back and waits for the next job (empty once Finish
  // has been called).
  std::function<void()> NextJob();

 private:
  enum class Turn { kCaller, kProgram };
  void WaitForCallersTurn(std::unique_lock<std::mutex>& lock);
  void RethrowFailure();

  mutable std::mutex mutex_;
  std::condition_variable turn_changed_;
  Turn turn_ = Turn::kCaller;
  bool ended_ = false;
  bool finishing_ = false;
  std::function<void()> job_;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace playback
