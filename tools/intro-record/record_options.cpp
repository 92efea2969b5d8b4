/*
 * Turns the recorder's command line into a RecordOptions, or refuses it with a reason in error.
 * ParseRecordOptions walks the arguments once, offering each option to the shared script options
 * first and then to its own, with --fps going through ParseFrameRate. Checks that need more than
 * one argument wait until the walk is over. ExpectedRefreshes works from the finished options and
 * estimates how long the run will last.
 */
#include "tools/intro-record/record_options.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "formats/printable_text.h"
#include "host/whole_number.h"
#include "intro/intro.h"

namespace intro_record {
namespace {

// Serves as "no upper bound" for the decimals, whose length is capped instead, and as the ceiling
// at which the sum in ExpectedRefreshes stops.
constexpr uint64_t kAny = std::numeric_limits<uint64_t>::max();

// Each retrace of the fade shows one step of it, and the frame around it waits for another.
constexpr uint64_t kFadeRefreshes = 2 * uint64_t{intro::kFadeSteps} - 1;

}  // namespace

std::optional<uint64_t> RecordOptions::ExpectedRefreshes() const {
  std::optional<uint64_t> key;
  for (const std::optional<uint64_t>& at : {key_at, break_at}) {
    // Keeps the earlier of the two, since either one starts the fade.
    if (at && (!key || *at < *key)) key = at;
  }
  std::optional<uint64_t> end = RefreshLimit();
  if (key) {
    // A key before the start is seen at the first refresh. No sum past 64 bits.
    const uint64_t first = std::max<uint64_t>(*key, 1);
    const uint64_t faded = first > kAny - kFadeRefreshes ? kAny : first + kFadeRefreshes;
    // The limit still cuts the fade short when the key comes close to it.
    end = end ? std::min(*end, faded) : faded;
  }
  return end;
}

// Brings all three notations to num / den, so that one range check and one reduction serve them
// all. rate is written only on success.
bool ParseFrameRate(std::string_view text, formats::FrameRate& rate) {
  uint64_t num = 0;
  uint64_t den = 1;
  if (const size_t slash = text.find('/'); slash != std::string_view::npos) {
    if (!host::ParseWholeNumber(text.substr(0, slash), 1, kMaxFpsTerm, num) ||
        !host::ParseWholeNumber(text.substr(slash + 1), 1, kMaxFpsTerm, den)) {
      return false;
    }
  } else if (const size_t point = text.find('.'); point != std::string_view::npos) {
    // At most six decimals: the denominator stays within kMaxFpsTerm.
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = text.substr(point + 1);
    uint64_t whole_part = 0;
    uint64_t fraction_part = 0;
    // A whole part of 0 passes here: 0.5 becomes 5/10 and falls to the range check below.
    if (fraction.empty() || fraction.size() > 6 ||
        !host::ParseWholeNumber(whole, 0, kMaxFps, whole_part) ||
        !host::ParseWholeNumber(fraction, 0, kAny, fraction_part)) {
      return false;
    }
    // 29.97 has two decimals, so den becomes 100 and num 29 * 100 + 97 = 2997.
    for (size_t i = 0; i < fraction.size(); ++i) den *= 10;
    num = whole_part * den + fraction_part;
  } else if (!host::ParseWholeNumber(text, 1, kMaxFps, num)) {
    return false;
  }
  if (num < den || num > kMaxFps * den) return false;  // 1 to kMaxFps frames a second
  const uint64_t common = std::gcd(num, den);
  num /= common;
  den /= common;
  // Checked after the reduction: 29.970000 comes down to 2997/100 and passes, while 29.970001
  // stays at 29970001/1000000 and is refused. den needs no check of its own, being at most num.
  if (num > kMaxFpsTerm) return false;  // a time base FFmpeg keeps in an int
  rate = {uint32_t(num), uint32_t(den)};
  return true;
}

bool ParseRecordOptions(const std::vector<std::string>& args, RecordOptions& options,
                        std::string& error) {
  options = RecordOptions{};
  bool have_file = false;
  // Kept apart from the values, so that the warning also comes when the number given equals the
  // default.
  bool scale_given = false;
  bool crf_given = false;
  host::OptionReader reader(args);
  while (reader.Next()) {
    const std::string& arg = reader.Name();
    if (!reader.IsOperand()) {
      bool taken = false;
      // A false return is an error; taken left false only means that the option is not one of the
      // script's.
      if (!options.Take(reader, taken, error)) return false;
      if (taken) continue;
      uint64_t number = 0;
      std::string value;
      if (arg == "--scale") {
        if (!reader.TakeNumber(1, formats::kMaxVideoScale, number, error)) return false;
        options.video.scale = static_cast<int>(number);
        scale_given = true;
      } else if (arg == "--crf") {
        if (!reader.TakeNumber(0, formats::kMaxCrf, number, error)) return false;
        options.video.crf = static_cast<int>(number);
        crf_given = true;
      } else if (arg == "--fps") {
        if (!reader.TakeValue(value, error)) return false;
        if (!ParseFrameRate(value, options.video.fps)) {
          error = reader.BadValue(value, "1 to " + host::Grouped(kMaxFps) +
                                             " frames a second: a whole number, a decimal as "
                                             "29.97 or a fraction as 30000/1001");
          return false;
        }
      } else if (!reader.HasInlineValue() &&
                 (arg == "--help" || arg == "-h" || arg == "--version")) {
        (arg == "--version" ? options.version : options.help) = true;
      } else {
        error = reader.Unknown();
        return false;
      }
      continue;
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
  // Comes before the checks on FILE, so --help alone is enough, but a bad argument anywhere on the
  // line has already failed by now.
  if (options.help || options.version) return true;
  if (!have_file) {
    error = "FILE is missing";
    return false;
  }
  if (!options.KeysWithinTheLimit(error)) return false;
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
