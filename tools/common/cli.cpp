/*
 * Writes the shared version, help and usage-error texts and returns the matching exit code, so
 * main can return each call's result directly.
 */
#include "tools/common/cli.h"

#include <iostream>

namespace tools_common {

int PrintVersion(std::string_view program) {
  std::cout << program << " (" << kPackageName << ") " << kVersion << '\n' << std::flush;
  return kSuccessExitCode;
}

int PrintHelp(std::string_view text) {
  std::cout << text;
  // The empty test must come first, since back() on an empty view is undefined.
  if (text.empty() || text.back() != '\n') std::cout << '\n';
  std::cout << std::flush;
  return kSuccessExitCode;
}

int UsageError(std::string_view program, std::string_view message) {
  std::cerr << program << ": " << message << '\n'
            << "Try '" << program << " --help'.\n"
            << std::flush;
  return kUsageExitCode;
}

}  // namespace tools_common
