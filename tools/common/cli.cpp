#include "tools/common/cli.h"

#include <cstdio>
#include <iostream>

namespace tools_common {

// Through stdio and not flushed here: the check of standard output at the end of the run
// (tool_main.h) flushes it and then still has the system's reason for a failure.
int PrintVersion(std::string_view program) {
  std::printf("%.*s (%s) %s\n", static_cast<int>(program.size()), program.data(), kPackageName,
              kVersion);
  return kSuccessExitCode;
}

int PrintHelp(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (text.empty() || text.back() != '\n') std::fputc('\n', stdout);
  return kSuccessExitCode;
}

int UsageError(std::string_view program, std::string_view message) {
  std::cerr << program << ": " << message << '\n'
            << "Try '" << program << " --help'.\n"
            << std::flush;
  return kUsageExitCode;
}

}  // namespace tools_common
