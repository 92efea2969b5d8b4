// A tool made for the wrapper's tests: it does one thing that a real tool may do, named by its
// first argument, inside tools_common::RunTool.
//   hold PATH        opens an output at PATH, writes to it and waits for a signal
//   oom-main PATH    opens an output at PATH, then runs out of memory on the main thread
//   oom-thread PATH  opens an output at PATH, then runs out of memory on another thread
//   no-stack-main PATH, no-stack-thread PATH
//                    opens an output at PATH, then starts a thread whose stack cannot be had (as
//                    under ulimit -v), from the main thread or from another one
//   raw-oom-thread   puts its terminal in raw mode, as a terminal session does, then runs out of
//                    memory on another thread
//   fill PATH        writes 1 MiB to an output at PATH and commits it
//   churn DIR        on four threads (the main one among them), writes and commits files in DIR
//                    without end
//   printf TEXT      prints TEXT on standard output with printf
//   cout TEXT        prints TEXT on standard output with std::cout and flushes it
//   nothing          prints nothing and succeeds
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <thread>

#include "formats/safe_output.h"
#include "tools/common/tool_main.h"

namespace {

int ToolMain(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string_view what = argv[1];
  const char* operand = argc > 2 ? argv[2] : "";
  if (what == "printf") {
    std::printf("%s", operand);
    return 0;
  }
  if (what == "cout") {
    std::cout << operand << std::flush;
    return 0;
  }
  if (what == "nothing") return 0;
  if (what == "churn") {
    const std::string folder = operand;
    const auto churn = [folder](int thread) {
      for (;;) {
        std::string error;
        formats::WriteFileSafely(folder + "/out-" + std::to_string(thread), "some bytes", error);
      }
    };
    for (int thread = 1; thread < 4; ++thread) std::thread(churn, thread).detach();
    churn(0);
  }
  if (what == "raw-oom-thread") {
    struct termios raw {};
    if (::tcgetattr(STDIN_FILENO, &raw) != 0) return 4;
    ::cfmakeraw(&raw);
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return 4;
    std::thread([] { throw std::bad_alloc(); }).join();
    return 3;
  }

  formats::SafeOutput out;
  std::string error;
  if (!out.Open(operand, error)) {
    std::fprintf(stderr, "probe: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(out.stream(), "unfinished output\n");
  std::fflush(out.stream());
  if (what == "fill") {
    const std::string mebibyte(size_t{1} << 20, 'x');
    std::fwrite(mebibyte.data(), 1, mebibyte.size(), out.stream());
    if (!out.Commit(error)) {
      std::fprintf(stderr, "probe: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (what == "hold") {
    for (;;) ::pause();
  }
  if (what == "oom-main") throw std::bad_alloc();
  if (what == "oom-thread") {
    std::thread([] { throw std::bad_alloc(); }).join();
  }
  if (what == "no-stack-main" || what == "no-stack-thread") {
    // Stacks larger than any address space: the next thread's cannot be mapped, and std::thread
    // reports it as EAGAIN, the way pthread_create reports a stack that ulimit -v refuses.
    pthread_attr_t huge_stacks;
    ::pthread_attr_init(&huge_stacks);
    const size_t stack_bytes = size_t{1} << 60;
    if (what == "no-stack-main") {
      ::pthread_attr_setstacksize(&huge_stacks, stack_bytes);
      ::pthread_setattr_default_np(&huge_stacks);
      std::thread([] {}).join();
    } else {
      std::thread([&huge_stacks, stack_bytes] {
        ::pthread_attr_setstacksize(&huge_stacks, stack_bytes);
        ::pthread_setattr_default_np(&huge_stacks);
        std::thread([] {}).join();
      }).join();
    }
  }
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  return tools_common::RunTool("probe", argc, argv, ToolMain);
}
