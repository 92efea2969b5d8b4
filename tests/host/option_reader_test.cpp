// OptionReader and the scripted run's options: "--x N" and "--x=N" alike, "--" and "-" as
// operands, and one message for each kind of bad value, outside text escaped.
#include "host/option_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/scripted_run_options.h"

namespace host {
namespace {

// Runs argument lists through OptionReader and ScriptedRunOptions as a tool's own loop would. Next
// moves to an argument, operands are kept as they are, and each option is offered to the script's
// Take; those it leaves are kept by name. ReadAll collects all this in a Read and stops at the
// first bad value, so after an error the other fields hold only what came before it. The last test
// sets the script's fields directly to check the refresh limit.
struct Read {
  ScriptedRunOptions script;
  std::vector<std::string> operands;
  std::vector<std::string> others;  // options the script did not take, by name
  std::string error;                // empty: all read
};

Read ReadAll(const std::vector<std::string>& args) {
  Read read;
  OptionReader reader(args);
  while (reader.Next()) {
    if (reader.IsOperand()) {
      read.operands.push_back(reader.Argument());
      continue;
    }
    // Take answers in two ways: false means a bad value, with the error filled in, while true with
    // taken still false means the option is not the script's. The flag starts afresh for each
    // argument, so an earlier option cannot hide an unknown one.
    bool taken = false;
    if (!read.script.Take(reader, taken, read.error)) return read;
    if (!taken) read.others.push_back(reader.Name());
  }
  return read;
}

TEST(OptionReader, AValueFollowsAsTheNextArgumentOrAfterTheEqualsSign) {
  // The three lists say the same thing with separate values, with equals signs, and with both
  // mixed and the operand first, so one set of checks fits them all.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--key-at", "7", "--refreshes", "90", "--heap", "4096",
                                 "--no-chip", "out"},
        std::vector<std::string>{"--key-at=7", "--refreshes=90", "--heap=4096", "--no-chip", "out"},
        std::vector<std::string>{"out", "--refreshes=90", "--key-at", "7", "--no-chip",
                                 "--heap=4096"}}) {
    const Read read = ReadAll(args);
    EXPECT_EQ(read.error, "") << args[0];
    EXPECT_EQ(read.script.key_at, std::optional<uint64_t>{7}) << args[0];
    EXPECT_EQ(read.script.refreshes, std::optional<uint64_t>{90}) << args[0];
    EXPECT_EQ(read.script.heap_size, std::optional<uint32_t>{4096}) << args[0];
    EXPECT_FALSE(read.script.has_chip) << args[0];
    EXPECT_EQ(read.operands, std::vector<std::string>{"out"}) << args[0];
  }
}

TEST(OptionReader, DashDashEndsTheOptionsAndALoneDashIsAnOperand) {
  const Read read = ReadAll({"-", "--refreshes", "3", "--", "--key-at", "--", "-x", ""});
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(read.script.refreshes, std::optional<uint64_t>{3});
  EXPECT_EQ(read.script.key_at, std::nullopt);
  // Only the first "--" is dropped, as the end of the options; the second comes after it and is an
  // operand, as are the option-like "--key-at" and the empty string.
  EXPECT_EQ(read.operands, (std::vector<std::string>{"-", "--key-at", "--", "-x", ""}));
  // A value is taken as it stands, even one that looks like an option or "--".
  const Read value = ReadAll({"--refreshes", "--", "out"});
  // The "--" was used up as the value and failed as a number, so "out" was never reached.
  EXPECT_EQ(value.error, "bad value for --refreshes: '--' (a whole number, 0 or more)");
}

TEST(OptionReader, AFlagWithAValueAndOtherToolsOptionsAreLeftToTheCaller) {
  const Read read = ReadAll({"--no-chip=1", "--scale", "-h", "--frobnicate=2"});
  EXPECT_EQ(read.error, "");
  // A flag given a value is not taken, so --no-chip=1 leaves the chip on and lands in others.
  EXPECT_TRUE(read.script.has_chip);
  // Name stops at the equals sign: --frobnicate=2 is listed without its value.
  EXPECT_EQ(read.others, (std::vector<std::string>{"--no-chip", "--scale", "-h", "--frobnicate"}));
}

TEST(OptionReader, EachBadValueHasOneMessageWithItsRangeAndTheValueEscaped) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // The two large numbers are each one past their type: 18446744073709551616 is 2^64, and
  // 4294967296 is 2^32, too big for the 32-bit heap size. An empty value after the equals sign is
  // a bad value, not a missing one. The ESC byte comes out as the text \033, so printing the
  // message does not send the terminal a control sequence.
  const Case cases[] = {
      {{"out", "--refreshes"}, "--refreshes needs a value"},
      {{"--refreshes="}, "bad value for --refreshes: '' (a whole number, 0 or more)"},
      {{"--key-at", "-1"}, "bad value for --key-at: '-1' (a whole number, 0 or more)"},
      {{"--break-at=18446744073709551616"},
       "bad value for --break-at: '18446744073709551616' (a whole number, 0 or more)"},
      {{"--heap", "4294967296"},
       "bad value for --heap: '4294967296' (a whole number from 0 to 4,294,967,295)"},
      {{"--key-at=3\x1b[2J"}, "bad value for --key-at: '3\\033[2J' (a whole number, 0 or more)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.args).error, c.error) << c.args[0];

  const std::vector<std::string> unknown = {"--x\x1b]2;y\a=1"};
  OptionReader reader(unknown);
  // The reader stands on no argument until Next is called.
  ASSERT_TRUE(reader.Next());
  // Unknown quotes the whole argument, value included, with its control bytes in octal.
  EXPECT_EQ(reader.Unknown(), "unknown option '--x\\033]2;y\\007=1'");
}

// The limit always applies, --refreshes or 2,000, and a key or a break must come within it.
TEST(ScriptedRunOptions, TheLimitIsTheGivenOneElseTwoThousandAndKeysComeWithinIt) {
  struct Case {
    std::optional<uint64_t> key_at, break_at, refreshes;
    uint64_t limit;
    bool within;
  };
  // The limit itself is still within: 2,000 passes under the default and 2,001 does not. A given
  // --refreshes replaces the default even when smaller, so a break at 41 fails against 40, and a
  // limit of 0 passes when there is no key or break.
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, 2'000, true},
      {5, std::nullopt, std::nullopt, 2'000, true},
      {2'000, std::nullopt, std::nullopt, 2'000, true},
      {2'001, std::nullopt, std::nullopt, 2'000, false},
      {uint64_t{99'999'999'999}, std::nullopt, std::nullopt, 2'000, false},
      {std::nullopt, 0, std::nullopt, 2'000, true},
      {5, std::nullopt, 40, 40, true},
      {std::nullopt, 41, 40, 40, false},
      {std::nullopt, std::nullopt, 0, 0, true},
  };
  for (const Case& c : cases) {
    ScriptedRunOptions options;
    options.key_at = c.key_at;
    options.break_at = c.break_at;
    options.refreshes = c.refreshes;
    EXPECT_EQ(options.RefreshLimit(), c.limit);
    std::string error;
    EXPECT_EQ(options.KeysWithinTheLimit(error), c.within) << error;
    // Both sides are true or false together: the message must appear when the check fails and must
    // be absent when it passes.
    EXPECT_EQ(error.find("is past the last refresh") != std::string::npos, !c.within) << error;
  }
}

}  // namespace
}  // namespace host
