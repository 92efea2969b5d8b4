/*
 * Turns the argument list into CaptureOptions in one pass, then checks what depends on several
 * options together. Each argument is cut at "=" if it is a long option, then matched as OUTDIR, an
 * option with a number or a plain flag. Two lambdas share the loop's state: one takes a number and
 * may move the index on, the other accepts a single OUTDIR. The first problem ends the parse with
 * its reason in error.
 */
#include "tools/intro-capture/capture_options.h"

#include <limits>

#include "tools/common/numbers.h"

namespace intro_capture {

// A given 0 is kept as 0; only an absent --refreshes yields the default.
uint64_t CaptureOptions::RefreshLimit() const {
  return refreshes.value_or(kDefaultRefreshLimit);
}

namespace {

// A key or a break after the last refresh would never go in: the run would end at the limit
// before it, so it is refused rather than silently dropped.
bool WithinTheLimit(const char* option, const std::optional<uint64_t>& refresh, uint64_t limit,
                    std::string& error) {
  // The limit itself is allowed: with a limit of 2000, 2000 passes and 2001 is refused.
  if (!refresh || *refresh <= limit) return true;
  error = std::string(option) + " " + std::to_string(*refresh) + " is past the last refresh (" +
          std::to_string(limit) + "; --refreshes N sets the limit)";
  return false;
}

}  // namespace

bool ParseCaptureOptions(const std::vector<std::string>& args, CaptureOptions& options,
                         std::string& error) {
  options = CaptureOptions{};
  bool have_out_dir = false;
  bool options_ended = false;  // after "--" every argument is OUTDIR
  for (size_t i = 0; i < args.size(); ++i) {
    // A copy, because it is cut down to the option's name below while args[i] keeps the full text
    // for the unknown-option message.
    std::string arg = args[i];
    std::string value;
    bool has_inline_value = false;
    if (!options_ended && arg == "--") {
      options_ended = true;
      continue;
    }
    if (!options_ended && arg.rfind("--", 0) == 0) {
      if (const size_t equals = arg.find('='); equals != std::string::npos) {
        value = arg.substr(equals + 1);
        arg = arg.substr(0, equals);
        has_inline_value = true;
      }
    }
    auto take_number = [&](uint64_t max, uint64_t& number) {
      // Without "=", the next argument is the value whatever it looks like: "--key-at --no-chip"
      // tries "--no-chip" as the number. Moving i keeps the loop from reading it again.
      if (!has_inline_value) {
        if (i + 1 >= args.size()) {
          error = arg + " needs a value";
          return false;
        }
        value = args[++i];
      }
      if (!tools_common::ParseWholeNumber(value, 0, max, number)) {
        error = "bad value for " + arg + ": '" + value + "'";
        return false;
      }
      return true;
    };
    auto take_out_dir = [&] {
      if (have_out_dir) {
        error = "more than one OUTDIR ('" + options.out_dir + "', '" + arg + "')";
        return false;
      }
      if (arg.empty()) {
        error = "OUTDIR is empty";
        return false;
      }
      options.out_dir = arg;
      have_out_dir = true;
      return true;
    };
    uint64_t number = 0;
    // An empty argument lands here too, so that it is refused as an empty OUTDIR, not as an
    // unknown option.
    if (options_ended || arg.size() <= 1 || arg[0] != '-') {
      if (!take_out_dir()) return false;
    } else if (arg == "--key-at" || arg == "--break-at" || arg == "--refreshes") {
      // The conditional picks the field to assign, so a repeated option keeps its last value.
      if (!take_number(std::numeric_limits<uint64_t>::max(), number)) return false;
      (arg == "--key-at"     ? options.key_at
       : arg == "--break-at" ? options.break_at
                             : options.refreshes) = number;
    } else if (arg == "--heap") {
      // This maximum keeps the cast below from losing bits.
      if (!take_number(std::numeric_limits<uint32_t>::max(), number)) return false;
      options.heap_size = static_cast<uint32_t>(number);
    } else if ((arg == "--no-chip" || arg == "--help" || arg == "-h" || arg == "--version") &&
               !has_inline_value) {
      if (arg == "--no-chip") {
        options.has_chip = false;
      } else if (arg == "--version") {
        options.version = true;
      } else {
        options.help = true;
      }
    } else {
      error = "unknown option '" + args[i] + "'";
      return false;
    }
  }
  // Help or version needs no OUTDIR, but a bad argument anywhere has already failed.
  if (options.help || options.version) return true;
  if (!have_out_dir) {
    error = "OUTDIR is missing";
    return false;
  }
  // Checked after the loop because --refreshes may follow --key-at.
  return WithinTheLimit("--key-at", options.key_at, options.RefreshLimit(), error) &&
         WithinTheLimit("--break-at", options.break_at, options.RefreshLimit(), error);
}

}  // namespace intro_capture
