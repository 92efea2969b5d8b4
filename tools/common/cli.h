// The command-line conventions every tool shares, so that --version and a usage error read the
// same in all of them:
//   PROGRAM --version   ->  stdout "PROGRAM (KyRN '96 intro) 1.0", exit 0
//   a bad command line  ->  stderr "PROGRAM: message" and "Try 'PROGRAM --help'.", exit 2
// The first --version line is the form help2man reads the name and version from.
#pragma once

#include <string_view>

#include "tools/common/version.h"  // generated: kVersion

namespace tools_common {

inline constexpr char kPackageName[] = "KyRN '96 intro";

inline constexpr int kSuccessExitCode = 0;
inline constexpr int kUsageExitCode = 2;

// Prints "PROGRAM (KyRN '96 intro) VERSION" on stdout; returns kSuccessExitCode.
int PrintVersion(std::string_view program);

// Prints the text (a tool's whole --help) on stdout, ending it with one newline; returns
// kSuccessExitCode.
int PrintHelp(std::string_view text);

// Prints "PROGRAM: message" and "Try 'PROGRAM --help'." on stderr; returns kUsageExitCode.
int UsageError(std::string_view program, std::string_view message);

}  // namespace tools_common
