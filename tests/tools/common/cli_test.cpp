// The shared command-line lines: exact text, stream and exit code, as help2man and users read them.

#include <gtest/gtest.h>

#include <string>

#include "tools/common/cli.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Each test catches what one shared function prints and compares it with the exact text and with
// the exit code the function returns. A capture must start before the call, and fetching its text
// ends it, so each stream is fetched before it is caught again.
TEST(Cli, VersionIsOneLineOnStdoutInTheFormHelp2manReads) {
  CaptureStdout();
  CaptureStderr();
  const int code = tools_common::PrintVersion("kyrn-intro");
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(GetCapturedStdout(),
            std::string("kyrn-intro (KyRN '96 intro) ") + tools_common::kVersion + "\n");
  EXPECT_EQ(code, 0);
}

// Digits and dots only, with at least one dot: "1.2" would pass, "v1.2" or "12" would not.
TEST(Cli, TheVersionIsTheProjectsDottedNumber) {
  const std::string version = tools_common::kVersion;
  ASSERT_FALSE(version.empty());
  EXPECT_NE(version.find('.'), std::string::npos) << version;
  EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << version;
}

TEST(Cli, UsageErrorNamesTheProgramAndPointsAtHelpOnStderr) {
  CaptureStdout();
  CaptureStderr();
  const int code = tools_common::UsageError("tunec", "unknown option '--x'");
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(GetCapturedStderr(), "tunec: unknown option '--x'\nTry 'tunec --help'.\n");
  EXPECT_EQ(code, 2);
}

TEST(Cli, HelpEndsWithExactlyOneNewline) {
  // The newline is added only where it is missing: the first two texts both print "usage: a\n",
  // and the empty one prints a lone newline.
  for (const std::string text : {"usage: a", "usage: a\n", ""}) {
    CaptureStdout();
    EXPECT_EQ(tools_common::PrintHelp(text), 0);
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(out, text.ends_with('\n') ? text : text + "\n") << '"' << text << '"';
  }
}

}  // namespace
