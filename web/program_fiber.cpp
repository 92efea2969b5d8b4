// playback::ProgramBaton on the page's one thread: the program's main line runs as a fiber of
// its own (emscripten's fibers, on ASYNCIFY), with a C stack of its own, and the two sides hand
// the turn over by swapping fibers, so that playback::Session plays a block at a time here as it
// does natively on a thread.
//
// A swap unwinds the caller's wasm stack to the call from the page and rewinds the other side's,
// all before that call returns to the page: the call's work is done when it returns, but the
// value it returns is lost (tuneplay_exports.cpp hands results over through kyrn_result).
#include <emscripten/fiber.h>

#include <exception>
#include <utility>
#include <vector>

#include "playback/program_baton.h"

namespace playback {

namespace {

// The program's C stack: the machine's interrupts and the player's tick run on it.
constexpr size_t kProgramStackBytes = 512 * 1024;
// Where a fiber's wasm locals are kept while it is swapped out (a few frames each side).
constexpr size_t kUnwindBytes = 64 * 1024;

}  // namespace

struct ProgramBaton::Turns {
  static void Entry(void* argument) {
    Turns& t = *static_cast<Turns*>(argument);
    try {
      t.body();
    } catch (...) {
      t.failure = std::current_exception();
    }
    t.ended = true;
    // Never resumed: a fiber's entry must not return.
    emscripten_fiber_swap(&t.program, &t.caller);
  }

  // To the program, back when it hands the turn back.
  void RunProgram() {
    emscripten_fiber_init_from_current_context(&caller, caller_unwind.data(), caller_unwind.size());
    emscripten_fiber_swap(&caller, &program);
  }
  void RethrowFailure() {
    if (!failure) return;
    std::exception_ptr thrown = std::exchange(failure, nullptr);
    std::rethrow_exception(thrown);
  }

  emscripten_fiber_t caller{};
  emscripten_fiber_t program{};
  std::vector<char> program_stack = std::vector<char>(kProgramStackBytes);
  std::vector<char> program_unwind = std::vector<char>(kUnwindBytes);
  std::vector<char> caller_unwind = std::vector<char>(kUnwindBytes);
  std::function<void()> body;
  bool started = false;
  bool ended = false;
  bool finishing = false;
  std::function<void()> job;
  std::exception_ptr failure;
};

ProgramBaton::ProgramBaton() : turns_(std::make_unique<Turns>()) {}

ProgramBaton::~ProgramBaton() {
  Finish();
}

void ProgramBaton::Start(std::function<void()> body) {
  Turns& t = *turns_;
  t.body = std::move(body);
  t.started = true;
  emscripten_fiber_init(&t.program, &Turns::Entry, &t, t.program_stack.data(),
                        t.program_stack.size(), t.program_unwind.data(), t.program_unwind.size());
  t.RunProgram();
}

bool ProgramBaton::Call(std::function<void()> job) {
  Turns& t = *turns_;
  if (t.ended) return false;
  t.job = std::move(job);
  t.RunProgram();
  t.RethrowFailure();
  return true;
}

std::function<void()> ProgramBaton::NextJob() {
  Turns& t = *turns_;
  t.job = nullptr;
  emscripten_fiber_swap(&t.program, &t.caller);
  if (t.finishing) return nullptr;
  return std::move(t.job);
}

void ProgramBaton::Finish() {
  Turns& t = *turns_;
  if (!t.started || t.ended) return;
  t.finishing = true;
  t.RunProgram();
}

bool ProgramBaton::Ended() const {
  return turns_->ended;
}

}  // namespace playback
