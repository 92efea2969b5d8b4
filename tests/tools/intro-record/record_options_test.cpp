// intro-record's command line: --fps as a whole number, a decimal or a fraction; every bad value
// named with what the option takes; options FILE's container does not use warned of; and the
// length of a run the progress bar is drawn against.
#include "tools/intro-record/record_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using intro_record::ParseRecordOptions;
using intro_record::RecordOptions;

// Table-driven checks of the option parser. Each test walks a vector of cases, starts every case
// with fresh output variables, and compares what the parser returns with what it fills in: a rate,
// an error text, warnings, or the options from which the expected length is worked out. Arguments
// are passed as plain strings, and no case creates the file it names. SCOPED_TRACE labels a
// failure with its case; a failed ASSERT ends that whole test, while a failed EXPECT lets the
// later cases run.
struct RateCase {
  const char* text;
  bool good;
  // Compared only when good is true; refused rows leave it as {}.
  formats::FrameRate rate;  // in lowest terms
};

TEST(RecordOptionsTest, FrameRatesAreWholeDecimalOrFractions) {
  // Decimals are reduced too: 23.976 is 23976/1000, and dividing both by 8 gives 2997/125. The
  // limit on terms applies before reducing: 1000000/1000 passes, but 1000001/1000001 is refused
  // although it equals 1.
  const std::vector<RateCase> cases = {
      {"30", true, {30, 1}},
      {"29.97", true, {2'997, 100}},
      {"30000/1001", true, {30'000, 1'001}},
      {"23.976", true, {2'997, 125}},
      {"120/2", true, {60, 1}},  // reduced
      {"1", true, {1, 1}},
      {"1000", true, {1'000, 1}},
      {"1000.0", true, {1'000, 1}},
      {"1000000/1000", true, {1'000, 1}},
      {"0", false, {}},
      {"0.5", false, {}},  // below one frame a second
      {"1000.001", false, {}},
      {"1001", false, {}},
      {"30/0", false, {}},
      {"0/1", false, {}},
      {"1000001/1000001", false, {}},  // a term past the limit
      {"29.", false, {}},
      {".5", false, {}},
      {"29.9700001", false, {}},  // seven decimals
      {"-30", false, {}},
      {"+30", false, {}},
      {"30 ", false, {}},
      {"30/1001/2", false, {}},
      {"1e2", false, {}},
      {"", false, {}},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.text);
    // No row expects 7/7, so a parser that returned true without setting the rate would fail the
    // comparison below.
    formats::FrameRate rate{7, 7};
    ASSERT_EQ(intro_record::ParseFrameRate(c.text, rate), c.good);
    if (c.good) {
      EXPECT_EQ(rate, c.rate);
    }
  }
}

struct ErrorCase {
  std::vector<std::string> args;
  // Compared as a whole, so wording, quoting and digit grouping all have to match.
  std::string error;
};

TEST(RecordOptionsTest, EveryBadValueSaysWhatTheOptionTakes) {
  // Covers a value given as the next argument and one joined with '='. The -1 after --heap is
  // taken as its value, not as another option, and 99999999999 must come back intact although it
  // does not fit in 32 bits.
  const std::vector<ErrorCase> cases = {
      {{"--scale", "17", "a.mkv"}, "bad value for --scale: '17' (a whole number from 1 to 16)"},
      {{"--crf=52", "a.mp4"}, "bad value for --crf: '52' (a whole number from 0 to 51)"},
      {{"--heap", "-1", "a.mkv"},
       "bad value for --heap: '-1' (a whole number from 0 to 4,294,967,295)"},
      {{"--key-at", "x", "a.mkv"}, "bad value for --key-at: 'x' (a whole number, 0 or more)"},
      {{"--refreshes", "", "a.mkv"}, "bad value for --refreshes: '' (a whole number, 0 or more)"},
      {{"--fps", "0", "a.mkv"},
       "bad value for --fps: '0' (1 to 1,000 frames a second: a whole number, a decimal as 29.97 "
       "or a fraction as 30000/1001)"},
      // Outside text is shown with its control characters escaped.
      {{"--fps", "3\x1b[2J", "a.mkv"},
       "bad value for --fps: '3\\033[2J' (1 to 1,000 frames a second: a whole number, a decimal "
       "as 29.97 or a fraction as 30000/1001)"},
      {{"a\x07.avi"}, "FILE must end in .mkv, .mp4 or .webm ('a\\007.avi')"},
      // A key the limit makes unreachable: the limit always applies, as in the capture.
      {{"--key-at", "99999999999", "a.mkv"},
       "--key-at 99999999999 is past the last refresh (2000; --refreshes N sets the limit)"},
      {{"--refreshes", "100", "--break-at", "101", "a.mkv"},
       "--break-at 101 is past the last refresh (100; --refreshes N sets the limit)"},
  };
  for (const ErrorCase& c : cases) {
    // Several rows share a first argument, such as --fps; the expected error text tells them
    // apart.
    SCOPED_TRACE(c.args.front());
    RecordOptions options;
    std::string error;
    EXPECT_FALSE(ParseRecordOptions(c.args, options, error));
    EXPECT_EQ(error, c.error);
  }
}

struct WarningCase {
  std::vector<std::string> args;
  // The complete list in order; empty means that the parse must give no warning.
  std::vector<std::string> warnings;
};

TEST(RecordOptionsTest, OptionsTheContainerDoesNotUseAreWarnedOfOnce) {
  // The extension matches in either case, yet a.WEBM is repeated as typed. Giving --crf twice
  // still yields one warning.
  const std::vector<WarningCase> cases = {
      {{"--scale", "2", "a.mkv"}, {}},
      {{"--crf", "20", "a.mp4"}, {}},
      {{"--crf", "20", "a.webm"}, {}},
      {{"--scale", "2", "a.mp4"}, {"--scale is for .mkv only; a.mp4 is 1440 x 1080"}},
      {{"--scale=1", "a.WEBM"}, {"--scale is for .mkv only; a.WEBM is 1440 x 1080"}},
      {{"--crf", "18", "--crf", "20", "a.mkv"},
       {"--crf is for .mp4 and .webm only; a.mkv is lossless"}},
      {{"--crf", "20", "--scale", "2", "--fps", "30", "a.mp4"},
       {"--scale is for .mkv only; a.mp4 is 1440 x 1080"}},
  };
  for (const WarningCase& c : cases) {
    SCOPED_TRACE(c.args.back());
    RecordOptions options;
    std::string error;
    // A warning does not fail the parse: rows with warnings must return true as well.
    ASSERT_TRUE(ParseRecordOptions(c.args, options, error)) << error;
    EXPECT_EQ(options.warnings, c.warnings);
  }
}

struct LengthCase {
  const char* name;
  std::vector<std::string> args;
  std::optional<uint64_t> refreshes;
};

// The real runs' lengths are checked against these in record_test (a key at 250: 377 refreshes).
TEST(RecordOptionsTest, ExpectedLengthIsTheLimitOrTheFirstKeyAndTheFade) {
  // The expected value is the smaller of the limit and the first key plus 127 refreshes: 250 + 127
  // = 377, unless a limit of 300 cuts it. A key at 0 counts as refresh 1, giving 128. A key at
  // 2000 would give 2127, so the default limit of 2000 wins.
  const std::vector<LengthCase> cases = {
      {"the default limit", {}, 2'000},
      {"a limit", {"--refreshes", "10"}, 10},
      {"a key", {"--key-at", "250"}, 377},
      {"a key before the start", {"--key-at", "0"}, 128},
      {"a break, taken as a key", {"--break-at", "100"}, 227},
      {"the first of a key and a break", {"--key-at", "300", "--break-at", "100"}, 227},
      {"a limit before the fade ends", {"--key-at", "250", "--refreshes", "300"}, 300},
      {"a limit after it", {"--key-at", "250", "--refreshes", "3000"}, 377},
      {"a key at the last refresh", {"--key-at", "2000"}, 2'000},
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    // The rows list options only; FILE is added here, to a copy because the case is const.
    args.push_back("a.mkv");
    RecordOptions options;
    std::string error;
    ASSERT_TRUE(ParseRecordOptions(args, options, error)) << error;
    EXPECT_EQ(options.ExpectedRefreshes(), c.refreshes);
  }
}

}  // namespace
