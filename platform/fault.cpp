/*
 * Prints one formatted line to standard error and flushes it before abort, which need not write
 * out buffered text.
 */
#include "platform/fault.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace platform {

void MachineFault(const char* format, ...) {
  std::fputs("machine fault: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace platform
