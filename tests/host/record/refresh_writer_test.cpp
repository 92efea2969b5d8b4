// The capture's image writers: a host that cannot start all of them (its address space limited,
// as under ulimit -v) gets the failure as an exception, with the writers already started stopped,
// so that it ends as out of memory instead of in std::terminate.
#include "host/record/refresh_writer.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "host/record/capture_output.h"

namespace {

// The process's mapped bytes now (VmSize).
size_t MappedBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  statm >> pages;
  return pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// In a child of its own: starts 64 writers with room for a few 8 MiB stacks. Exit 0 when the
// failure reached the caller as an exception.
[[noreturn]] void StartWritersPastTheLimit() {
  pthread_attr_t stacks;
  ::pthread_attr_init(&stacks);
  ::pthread_attr_setstacksize(&stacks, size_t{8} << 20);
  ::pthread_setattr_default_np(&stacks);
  const size_t limit = MappedBytes() + (size_t{40} << 20);
  const rlimit address_space{limit, limit};
  ::setrlimit(RLIMIT_AS, &address_space);
  host::OutputDir out;
  try {
    host::RefreshWriter writer(out, 64);
  } catch (const std::system_error&) {
    std::_Exit(0);
  }
  std::_Exit(1);  // all 64 started: the limit did not bite
}

TEST(RefreshWriterDeathTest, WritersThatCannotAllStartAreStoppedAndTheFailureThrown) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory fits no address-space limit";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(StartWritersPastTheLimit(), testing::ExitedWithCode(0), "");
}

}  // namespace
