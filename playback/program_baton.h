// The program's main line on a stack of its own, run in turns with its caller: a job is handed
// to the program, the caller waits while it runs, and the program waits while the caller works.
// Exactly one of the two runs at any moment, and each sees all that the other did before it
// (the machine and the player need no locks).
//
// This is how a machine whose Run never returns before the program ends is played a block at a
// time: the program's main line asks for its next job between its waits (NextJob), and the
// caller's Call comes back once the job is done.
//
// Natively the program's stack is a thread's, and every hand-over goes through one mutex
// (program_baton.cpp). A browser page has one thread: there the two take turns as fibers of it
// (web/program_fiber.cpp), with the same calls.
#pragma once

#include <functional>
#include <memory>

namespace playback {

class ProgramBaton {
 public:
  ProgramBaton();
  ProgramBaton(const ProgramBaton&) = delete;
  ProgramBaton& operator=(const ProgramBaton&) = delete;
  // Ends the program (Finish).
  ~ProgramBaton();

  // Runs `body` on the program's own stack and waits until it asks for its first job or has
  // ended.
  void Start(std::function<void()> body);
  // Runs `job` on the program's stack; back when the program asks for its next job or the body
  // has ended. False when the body had ended before. What the body threw reaches the caller
  // here (rethrown once), the program then ended.
  bool Call(std::function<void()> job);
  // The program's next NextJob returns an empty job, so that its main line returns; waits for
  // the body to end.
  void Finish();
  bool Ended() const;

  // From the program's stack: hands the turn back and waits for the next job (empty once Finish
  // has been called).
  std::function<void()> NextJob();

 private:
  struct Turns;  // the two stacks and how they hand the turn over
  std::unique_ptr<Turns> turns_;
};

}  // namespace playback
