#include "host/program_thread.h"

#include "host/thread_name.h"

namespace host {

// The exit code of a run that the host had to cut short (the front end went away).
constexpr int kPoweredOffExitCode = 1;

ProgramThread::ProgramThread(platform::Machine& machine, std::function<void()> main,
                             std::function<void()> on_end)
    : machine_(machine), thread_([this, main = std::move(main), on_end = std::move(on_end)] {
        NameThisThread("program");
        exit_code_ = machine_.Run(main);
        finished_.store(true, std::memory_order_release);
        if (on_end) on_end();
      }) {}

ProgramThread::~ProgramThread() {
  if (thread_.joinable()) {
    if (!Finished()) machine_.RequestPowerOff(kPoweredOffExitCode);
    thread_.join();
  }
}

int ProgramThread::Join() {
  if (thread_.joinable()) thread_.join();
  return exit_code_;
}

}  // namespace host
