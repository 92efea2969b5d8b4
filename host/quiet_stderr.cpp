/*
 * Points descriptor 2 at the null device and later restores it from a duplicate, flushing stderr
 * before each switch so buffered text goes where it was meant to.
 */
#include "host/quiet_stderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace host {

QuietStderr::QuietStderr() {
  std::fflush(stderr);
  saved_ = ::dup(2);
  const int null_device = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved_ >= 0 && null_device >= 0) ::dup2(null_device, 2);
  if (null_device >= 0) ::close(null_device);
}

QuietStderr::~QuietStderr() {
  std::fflush(stderr);
  if (saved_ >= 0) {
    ::dup2(saved_, 2);
    ::close(saved_);
  }
}

}  // namespace host
