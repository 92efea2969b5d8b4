#include "tools/intro-record/record_options.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "formats/printable_text.h"
#include "intro/intro.h"
#include "tools/common/numbers.h"

namespace intro_record {
namespace {

constexpr uint64_t kAny = std::numeric_limits<uint64_t>::max();

// 1234567 as "1,234,567", as the help writes its numbers.
std::string Grouped(uint64_t number) {
  const std::string digits = std::to_string(number);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

// What a whole-number option takes, for its error message.
std::string RangeOf(uint64_t min, uint64_t max) {
  if (max == kAny) return "a whole number, " + Grouped(min) + " or more";
  return "a whole number from " + Grouped(min) + " to " + Grouped(max);
}

// Each retrace of the fade shows one step of it, and the frame around it waits for another.
constexpr uint64_t kFadeRefreshes = 2 * uint64_t{intro::kFadeSteps} - 1;

}  // namespace

std::optional<uint64_t> RecordOptions::ExpectedRefreshes() const {
  std::optional<uint64_t> key;
  for (const std::optional<uint64_t>& at : {key_at, break_at}) {
    if (at && (!key || *at < *key)) key = at;
  }
  std::optional<uint64_t> end = RefreshLimit();
  if (key) {
    // A key before the start is seen at the first refresh. No sum past 64 bits.
    const uint64_t first = std::max<uint64_t>(*key, 1);
    const uint64_t faded = first > kAny - kFadeRefreshes ? kAny : first + kFadeRefreshes;
    end = end ? std::min(*end, faded) : faded;
  }
  return end;
}

bool ParseFrameRate(std::string_view text, formats::FrameRate& rate) {
  uint64_t num = 0;
  uint64_t den = 1;
  if (const size_t slash = text.find('/'); slash != std::string_view::npos) {
    if (!tools_common::ParseWholeNumber(text.substr(0, slash), 1, kMaxFpsTerm, num) ||
        !tools_common::ParseWholeNumber(text.substr(slash + 1), 1, kMaxFpsTerm, den)) {
      return false;
    }
  } else if (const size_t point = text.find('.'); point != std::string_view::npos) {
    // At most six decimals: the denominator stays within kMaxFpsTerm.
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = text.substr(point + 1);
    uint64_t whole_part = 0;
    uint64_t fraction_part = 0;
    if (fraction.empty() || fraction.size() > 6 ||
        !tools_common::ParseWholeNumber(whole, 0, kMaxFps, whole_part) ||
        !tools_common::ParseWholeNumber(fraction, 0, kAny, fraction_part)) {
      return false;
    }
    for (size_t i = 0; i < fraction.size(); ++i) den *= 10;
    num = whole_part * den + fraction_part;
  } else if (!tools_common::ParseWholeNumber(text, 1, kMaxFps, num)) {
    return false;
  }
  if (num < den || num > kMaxFps * den) return false;  // 1 to kMaxFps frames a second
  const uint64_t common = std::gcd(num, den);
  num /= common;
  den /= common;
  if (num > kMaxFpsTerm) return false;  // a time base FFmpeg keeps in an int
  rate = {uint32_t(num), uint32_t(den)};
  return true;
}

std::optional<uint64_t> RecordOptions::RefreshLimit() const {
  if (refreshes) return refreshes;
  if (key_at || break_at) return std::nullopt;
  return kDefaultRefreshLimit;
}

bool ParseRecordOptions(const std::vector<std::string>& args, RecordOptions& options,
                        std::string& error) {
  options = RecordOptions{};
  bool have_file = false;
  bool only_files = false;  // after "--"
  bool scale_given = false;
  bool crf_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    bool has_inline_value = false;
    if (!only_files && arg.rfind("--", 0) == 0) {
      if (const size_t equals = arg.find('='); equals != std::string::npos) {
        value = arg.substr(equals + 1);
        arg = arg.substr(0, equals);
        has_inline_value = true;
      }
    }
    auto take_value = [&] {
      if (!has_inline_value) {
        if (i + 1 >= args.size()) {
          error = arg + " needs a value";
          return false;
        }
        value = args[++i];
      }
      return true;
    };
    auto bad_value = [&](const std::string& range) {
      error = "bad value for " + arg + ": '" + formats::Printable(value) + "' (" + range + ")";
      return false;
    };
    auto take_number = [&](uint64_t min, uint64_t max, uint64_t& number) {
      if (!take_value()) return false;
      if (!tools_common::ParseWholeNumber(value, min, max, number)) {
        return bad_value(RangeOf(min, max));
      }
      return true;
    };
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
      options.heap_size = static_cast<uint32_t>(number);
      continue;
    } else if (arg == "--scale") {
      if (!take_number(1, formats::kMaxVideoScale, number)) return false;
      options.video.scale = static_cast<int>(number);
      scale_given = true;
      continue;
    } else if (arg == "--crf") {
      if (!take_number(0, formats::kMaxCrf, number)) return false;
      options.video.crf = static_cast<int>(number);
      crf_given = true;
      continue;
    } else if (arg == "--fps") {
      if (!take_value()) return false;
      if (!ParseFrameRate(value, options.video.fps)) {
        return bad_value("1 to " + Grouped(kMaxFps) +
                         " frames a second: a whole number, a decimal as 29.97 or a fraction as "
                         "30000/1001");
      }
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
      error = "unknown option '" + formats::Printable(args[i]) + "'";
      return false;
    }
    if (have_file) {
      error = "more than one FILE ('" + formats::Printable(options.file) + "', '" +
              formats::Printable(arg) + "')";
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
    formats::VideoContainer container;
    if (!formats::VideoContainerFor(options.file, container)) {
      error = "FILE must end in .mkv, .mp4 or .webm ('" + formats::Printable(options.file) + "')";
      return false;
    }
    // As ffmpeg warns of an option no stream used, and goes on.
    const std::string shown = formats::Printable(options.file);
    if (scale_given && container != formats::VideoContainer::kMatroska) {
      options.warnings.push_back("--scale is for .mkv only; " + shown + " is 1440 x 1080");
    }
    if (crf_given && container == formats::VideoContainer::kMatroska) {
      options.warnings.push_back("--crf is for .mp4 and .webm only; " + shown + " is lossless");
    }
  }
  return true;
}

}  // namespace intro_record
