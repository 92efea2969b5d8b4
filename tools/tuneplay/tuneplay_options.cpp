/*
 * Turns the command line into Options in two passes. The loop in ParseOptions takes the arguments
 * from left to right and checks each value alone; the checks after it judge the options together,
 * once all of them are known, since their order on the command line is free. The first problem
 * ends the parse with one line in error and leaves options partly filled, so they are of use only
 * after true. PlaysInRealTime derives the mode from the finished fields, and some of the combined
 * checks depend on it.
 */
#include "tools/tuneplay/tuneplay_options.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <limits>
#include <utility>

#include "formats/printable_text.h"
#include "formats/safe_output.h"
#include "formats/video_writer.h"

namespace tuneplay {

namespace {

// Reads the number as int64_t whatever T is, so the limits must fit that type. Comparing before
// the cast keeps a value from wrapping: -1 for a uint32_t is refused instead of becoming
// 4294967295.
template <typename T>
bool ParseInteger(const std::string& text, T min, T max, T& out) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that does not fit, so ptr must have reached the end:
  // "12x" is refused, not read as 12. It also takes no leading space or plus sign.
  if (ec != std::errc() || ptr != end || text.empty()) return false;
  if (value < static_cast<int64_t>(min) || value > static_cast<int64_t>(max)) return false;
  out = static_cast<T>(value);
  return true;
}

// Seconds as a decimal number, to whole milliseconds; at most a day of emulated time.
bool ParseSeconds(const std::string& text, uint64_t& ms) {
  double seconds = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, seconds);
  if (ec != std::errc() || ptr != end || text.empty()) return false;
  // from_chars accepts "inf" and "nan" as numbers. A NaN would pass both range comparisons, so
  // isfinite has to turn it away before llround.
  if (!std::isfinite(seconds) || seconds < 0 || seconds > 86'400) return false;
  // Rounded to the nearest millisecond: 2.5 gives 2500, and 0.0004 gives 0.
  ms = static_cast<uint64_t>(std::llround(seconds * 1000));
  return true;
}

// Two outputs on one file would leave only the one committed last: refused before anything runs.
bool DistinctOutputs(const Options& options, std::string& error) {
  const std::pair<const char*, const std::optional<std::string>*> outputs[] = {
      {"--log-writes", &options.log_writes}, {"--wav", &options.wav}, {"--vgm", &options.vgm}};
  // Compares each pair once: with three outputs these are 0 and 1, 0 and 2, 1 and 2.
  for (size_t i = 0; i < std::size(outputs); ++i) {
    for (size_t j = i + 1; j < std::size(outputs); ++j) {
      const auto& a = *outputs[i].second;
      const auto& b = *outputs[j].second;
      if (!a || !b || (*a == "-" && *b == "-")) continue;  // two on standard output: refused above
      // Asks about the files rather than the text of the paths, so that the answer need not depend
      // on how each path is spelled.
      if (formats::SameOutput(*a, *b)) {
        error = std::string(outputs[i].first) + " and " + outputs[j].first +
                " name the same file '" + formats::Printable(*b) + "'";
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is a FILE, not an option, and so is an empty argument. After "--" even a name
    // that begins with a dash lands here.
    if (options_ended || arg == "-" || arg.empty() || arg[0] != '-') {
      options.files.push_back(arg);
      continue;
    }
    // Takes the next argument whatever it looks like and moves i past it, so the loop does not see
    // it again. That lets "--wav -" name standard output, and hands the -5 of "--offset -5" to the
    // range check.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = arg + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string text;
    if (arg == "--") {
      options_ended = true;  // every argument after it is a FILE, as in getopt
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--offline") {
      options.offline = true;
    } else if (arg == "--offset") {
      if (!value(text)) return false;
      if (!ParseInteger<int32_t>(text, 0, std::numeric_limits<int32_t>::max(), options.offset)) {
        error = "--offset wants a byte offset from 0 to 2147483647, not '" +
                formats::Printable(text) + "'";
        return false;
      }
      // Kept apart from the number because an explicit --offset 0 looks the same as the default.
      options.offset_given = true;
    } else if (arg == "--size") {
      if (!value(text)) return false;
      if (!ParseInteger<int32_t>(text, 0, std::numeric_limits<int32_t>::max(), options.size)) {
        error = "--size wants a byte count from 0 (to the end) to 65528, not '" +
                formats::Printable(text) + "'";
        return false;
      }
    } else if (arg == "--ticks") {
      if (!value(text)) return false;
      uint64_t ticks = 0;
      if (!ParseInteger<uint64_t>(text, 0, kMaxTicks, ticks)) {
        error = "--ticks wants a count of ticks from 0 to 4320000, not '" +
                formats::Printable(text) + "'";
        return false;
      }
      options.ticks = ticks;
    } else if (arg == "--seconds") {
      if (!value(text)) return false;
      uint64_t ms = 0;
      if (!ParseSeconds(text, ms)) {
        error = "--seconds wants a number of seconds from 0 to 86400, not '" +
                formats::Printable(text) + "'";
        return false;
      }
      options.play_ms = ms;
    } else if (arg == "--loops") {
      if (!value(text)) return false;
      uint32_t loops = 0;
      if (!ParseInteger<uint32_t>(text, 1, kMaxLoops, loops)) {
        error = "--loops wants a count of loops from 1 to 10000, not '" + formats::Printable(text) +
                "'";
        return false;
      }
      options.loops = loops;
    } else if (arg == "--log-writes" || arg == "--wav" || arg == "--vgm") {
      if (!value(text)) return false;
      if (text.empty()) {
        error = arg + " wants a path, or - for standard output";
        return false;
      }
      (arg == "--log-writes" ? options.log_writes
       : arg == "--wav"      ? options.wav
                             : options.vgm) = text;
    } else if (arg == "--video") {
      if (!value(text)) return false;
      // Filled by the call but not used afterwards; only whether the path's ending is known
      // matters here.
      formats::VideoContainer container;
      if (!formats::VideoContainerFor(text, container)) {
        error = "--video wants a path ending in .mkv, .mp4 or .webm, not '" +
                formats::Printable(text) + "'";
        return false;
      }
      options.video = text;
    } else if (arg == "--rate") {
      if (!value(text)) return false;
      uint32_t rate = 0;
      if (!ParseInteger<uint32_t>(text, kMinRateHz, kMaxRateHz, rate)) {
        error = "--rate wants a sample rate from 1000 to 384000 Hz, not '" +
                formats::Printable(text) + "'";
        return false;
      }
      options.rate_hz = rate;
    } else if (arg == "--view") {
      if (!value(text)) return false;
      const std::optional<View> view = ViewNamed(text);
      if (!view) {
        error =
            "--view wants status, meters, pattern or all, not '" + formats::Printable(text) + "'";
        return false;
      }
      options.view = *view;
      options.view_given = true;
    } else if (arg == "--no-chip") {
      options.has_chip = false;
    } else if (arg == "--info") {
      options.info = true;
    } else {
      error = "unknown option " + formats::Printable(arg);
      return false;
    }
  }
  // Returns before the combined checks, so --help works without a FILE. The loop has already run
  // to its end, so an unknown option beside --help is still an error.
  if (options.help || options.version) return true;
  if (options.files.empty()) {
    error = "no FILE given";
    return false;
  }
  options.file = options.files.front();
  // Needs every option read first: in "a.rad b.rad --offline" the last argument is what makes the
  // second FILE an error. With --info several FILEs are allowed, although that is not real time.
  if (options.files.size() > 1 && !PlaysInRealTime(options) && !options.info) {
    error = "an output or --offline takes one FILE, not '" + formats::Printable(options.files[1]) +
            "' as well (several FILEs play one after the other in real time)";
    return false;
  }
  int to_stdout = 0;
  for (const auto* output : {&options.log_writes, &options.wav, &options.vgm}) {
    // Adds 1 for each output that is set and is exactly "-"; the test for set comes first because
    // an empty optional must not be dereferenced.
    to_stdout += *output && **output == "-";
  }
  if (to_stdout > 1) {
    error = "only one output can go to standard output (-)";
    return false;
  }
  // Must follow the count above: DistinctOutputs passes over a pair that are both "-" and relies
  // on their having been refused already.
  if (!DistinctOutputs(options, error)) return false;
  // Tests whether --view was given, not which view is set, so "--view status" is refused offline
  // although it equals the default.
  if (options.view_given && !PlaysInRealTime(options)) {
    error = "--view goes with playing in real time, not with an output or --offline";
    return false;
  }
  if (options.video && (options.log_writes || options.wav || options.vgm)) {
    error = "--video is an output of its own: not with --log-writes, --wav or --vgm";
    return false;
  }
  if (options.rate_hz && !options.wav) {
    error = "--rate goes with --wav";
    return false;
  }
  // Tests that both were given, not their values: "--ticks 0 --seconds 5" is refused too.
  if (options.ticks && options.play_ms) {
    error = "--ticks and --seconds do not go together";
    return false;
  }
  return true;
}

// --ticks, --seconds and --loops play no part here, as they bound a run in either mode. A new
// output option has to be added to this test, or its run would count as real time.
bool PlaysInRealTime(const Options& options) {
  return !options.offline && !options.log_writes && !options.wav && !options.vgm &&
         !options.video && !options.info;
}

}  // namespace tuneplay
