/*
 * Reads the intro's command line in one pass, setting a field of IntroOptions for each option it
 * knows and stopping with a reason at the first argument it cannot accept. Fields that no option
 * names keep what the caller put there, so the caller passes a fresh IntroOptions. After a
 * failure, the options read before the bad one stay set.
 */
#include "tools/intro/intro_options.h"

#include <charconv>

#include "formats/printable_text.h"

namespace intro_tool {

bool ParseIntroOptions(const std::vector<std::string>& arguments, IntroOptions& options,
                       std::string& error) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") {
      // The end of the options; the intro takes no operands, so nothing may follow.
      if (i + 1 < arguments.size()) {
        error = "extra operand '" + formats::Printable(arguments[i + 1]) + "'";
        return false;
      }
    } else if (argument == "--fullscreen") {
      options.fullscreen = true;
    } else if (argument == "--square-pixels") {
      options.square_pixels = true;
    } else if (argument == "--mute") {
      options.mute = true;
    } else if (argument == "--terminal") {
      options.terminal = true;
    } else if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--scale" || argument.starts_with("--scale=")) {
      std::string value;
      if (argument == "--scale") {
        if (i + 1 >= arguments.size()) {
          error = "--scale needs a number";
          return false;
        }
        // Takes the next argument whatever it looks like and steps past it: in "--scale --mute"
        // the value is "--mute", refused below.
        value = arguments[++i];
      } else {
        value = argument.substr(8);
      }
      int scale = 0;
      const auto [end, code] = std::from_chars(value.data(), value.data() + value.size(), scale);
      // The whole text must be the number: "4x" stops before the end, "--scale=" has no digits,
      // and a number too large for int comes back as an error code.
      if (code != std::errc() || end != value.data() + value.size() || scale < 1 ||
          scale > kMaxScale) {
        error = "--scale takes a whole number from 1 to " + std::to_string(kMaxScale) + ", not '" +
                formats::Printable(value) + "'";
        return false;
      }
      // When --scale is repeated, the last one counts.
      options.scale = scale;
    } else if (argument.size() > 1 && argument[0] == '-') {
      error = "unknown option '" + formats::Printable(argument) + "'";
      return false;
    } else {
      error = "extra operand '" + formats::Printable(argument) + "'";
      return false;
    }
  }
  return true;
}

}  // namespace intro_tool
