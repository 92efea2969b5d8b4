/*
 * Turns the argument list into a CaptureOptions in one pass from left to right, stopping at the
 * first bad argument with a reason in error. A repeated option overwrites its earlier value.
 * RefreshLimit then derives the stopping point from the parsed fields.
 */
#include "tools/intro-capture/capture_options.h"

#include <limits>

#include "tools/common/numbers.h"

namespace intro_capture {

std::optional<uint64_t> CaptureOptions::RefreshLimit() const {
  // Tests presence, not value: --refreshes 0 yields a limit of 0, not the default.
  if (refreshes) return refreshes;
  if (key_at || break_at) return std::nullopt;
  return kDefaultRefreshLimit;
}

bool ParseCaptureOptions(const std::vector<std::string>& args, CaptureOptions& options,
                         std::string& error) {
  options = CaptureOptions{};
  bool have_out_dir = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    bool has_inline_value = false;
    // Splits --heap=4096 into --heap and 4096. An OUTDIR such as a=b has no leading dashes and
    // stays whole.
    if (arg.rfind("--", 0) == 0) {
      if (const size_t equals = arg.find('='); equals != std::string::npos) {
        value = arg.substr(equals + 1);
        arg = arg.substr(0, equals);
        has_inline_value = true;
      }
    }
    // Captures i by reference, so using the next argument as the value also moves the loop past
    // it. An inline empty value, as in --heap=, is refused by the number parser.
    auto take_number = [&](uint64_t max, uint64_t& number) {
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
    uint64_t number = 0;
    if (arg == "--key-at" || arg == "--break-at" || arg == "--refreshes") {
      if (!take_number(std::numeric_limits<uint64_t>::max(), number)) return false;
      (arg == "--key-at"     ? options.key_at
       : arg == "--break-at" ? options.break_at
                             : options.refreshes) = number;
    } else if (arg == "--heap") {
      if (!take_number(std::numeric_limits<uint32_t>::max(), number)) return false;
      // The maximum passed above makes this cast lossless.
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
    } else if (arg.size() > 1 && arg[0] == '-') {
      // Also reached by a flag given a value, such as --help=x; args[i] still holds the text as
      // typed, while arg has been cut.
      error = "unknown option '" + args[i] + "'";
      return false;
    } else if (have_out_dir) {
      error = "more than one OUTDIR ('" + options.out_dir + "', '" + arg + "')";
      return false;
    } else if (arg.empty()) {
      error = "OUTDIR is empty";
      return false;
    } else {
      // A lone dash gets here too and is taken as the folder name.
      options.out_dir = arg;
      have_out_dir = true;
    }
  }
  if (!have_out_dir && !options.help && !options.version) {
    error = "OUTDIR is missing";
    return false;
  }
  return true;
}

}  // namespace intro_capture
