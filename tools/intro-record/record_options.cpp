/*
 * Reads the arguments in one pass from left to right and stops at the first bad one, with the
 * reason in error. Each is split at '=' where that applies, then matched as an option, and what
 * remains is taken as the one FILE. A missing FILE and its extension are checked after the loop,
 * when the whole line is known.
 */
#include "tools/intro-record/record_options.h"

#include <limits>

#include "tools/common/numbers.h"

namespace intro_record {

std::optional<uint64_t> RecordOptions::RefreshLimit() const {
  // Tests whether a value is present, not what it is: --refreshes 0 gives a limit of 0, not the
  // default.
  if (refreshes) return refreshes;
  if (key_at || break_at) return std::nullopt;
  return kDefaultRefreshLimit;
}

bool ParseRecordOptions(const std::vector<std::string>& args, RecordOptions& options,
                        std::string& error) {
  options = RecordOptions{};
  bool have_file = false;
  bool only_files = false;  // after "--"
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    bool has_inline_value = false;
    // "--scale=2" becomes "--scale" and "2". Arguments with a single dash, or after "--", keep
    // their '='.
    if (!only_files && arg.rfind("--", 0) == 0) {
      if (const size_t equals = arg.find('='); equals != std::string::npos) {
        value = arg.substr(equals + 1);
        arg = arg.substr(0, equals);
        has_inline_value = true;
      }
    }
    // Uses the inline value even when it is empty; otherwise it takes the next argument, whatever
    // it looks like, and advances i so that the loop does not read it again.
    auto take_number = [&](uint64_t min, uint64_t max, uint64_t& number) {
      if (!has_inline_value) {
        if (i + 1 >= args.size()) {
          error = arg + " needs a value";
          return false;
        }
        value = args[++i];
      }
      if (!tools_common::ParseWholeNumber(value, min, max, number)) {
        error = "bad value for " + arg + ": '" + value + "'";
        return false;
      }
      return true;
    };
    constexpr uint64_t kAny = std::numeric_limits<uint64_t>::max();
    uint64_t number = 0;
    if (only_files) {
      // A name that starts with '-' after "--".
    } else if (arg == "--" && !has_inline_value) {
      only_files = true;
      continue;
    } else if (arg == "--key-at" || arg == "--break-at" || arg == "--refreshes") {
      if (!take_number(0, kAny, number)) return false;
      (arg == "--key-at"     ? options.key_at
       : arg == "--break-at" ? options.break_at
                             : options.refreshes) = number;
      continue;
    } else if (arg == "--heap") {
      if (!take_number(0, std::numeric_limits<uint32_t>::max(), number)) return false;
      // The upper bound passed to take_number makes this narrowing lossless.
      options.heap_size = static_cast<uint32_t>(number);
      continue;
    } else if (arg == "--scale") {
      if (!take_number(1, formats::kMaxVideoScale, number)) return false;
      options.video.scale = static_cast<int>(number);
      continue;
    } else if (arg == "--crf") {
      if (!take_number(0, formats::kMaxCrf, number)) return false;
      options.video.crf = static_cast<int>(number);
      continue;
    } else if (arg == "--fps") {
      if (!take_number(1, kMaxFps, number)) return false;
      options.video.fps = static_cast<int>(number);
      continue;
    } else if (!has_inline_value &&
               (arg == "--no-chip" || arg == "--help" || arg == "-h" || arg == "--version")) {
      if (arg == "--no-chip") {
        options.has_chip = false;
      } else if (arg == "--version") {
        options.version = true;
      } else {
        options.help = true;
      }
      continue;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // Quotes args[i] because arg has lost its "=value": --help=yes is reported whole. A lone "-"
      // does not come here and counts as FILE.
      error = "unknown option '" + args[i] + "'";
      return false;
    }
    if (have_file) {
      error = "more than one FILE ('" + options.file + "', '" + arg + "')";
      return false;
    }
    if (arg.empty()) {
      error = "FILE is empty";
      return false;
    }
    options.file = arg;
    have_file = true;
  }
  if (!have_file && !options.help && !options.version) {
    error = "FILE is missing";
    return false;
  }
  if (have_file) {
    // Only whether the extension is known matters here; the container itself is dropped. A FILE
    // given along with --help is checked too.
    formats::VideoContainer container;
    if (!formats::VideoContainerFor(options.file, container)) {
      error = "FILE must end in .mkv, .mp4 or .webm ('" + options.file + "')";
      return false;
    }
  }
  return true;
}

}  // namespace intro_record
