/*
 * Walks an argument vector with one shared index. Next() classifies the argument there and splits
 * off an inline value; TakeValue() may then step the index over a separate value, so the following
 * Next() lands beyond it. The messages are built from what those calls left behind.
 */
#include "host/option_reader.h"

#include <limits>

#include "formats/printable_text.h"
#include "host/whole_number.h"

namespace host {

std::string Grouped(uint64_t number) {
  const std::string digits = std::to_string(number);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the count of digits left is a multiple of three: for 1234567 at i = 1
    // (6 left) and i = 4 (3 left).
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

bool OptionReader::Next() {
  if (started_) ++at_;
  started_ = true;
  if (!options_ended_ && at_ < args_.size() && args_[at_] == "--") {
    options_ended_ = true;
    ++at_;
  }
  if (at_ >= args_.size()) return false;
  const std::string& arg = args_[at_];
  // The size test makes an empty argument an operand, like a lone "-".
  operand_ = options_ended_ || arg.size() <= 1 || arg[0] != '-';
  inline_value_ = false;
  name_ = arg;
  value_.clear();
  if (!operand_ && arg.rfind("--", 0) == 0) {
    // Only the first '=' splits: "--a=b=c" gives "--a" and "b=c", and "--a=" gives an empty inline
    // value.
    if (const size_t equals = arg.find('='); equals != std::string::npos) {
      name_ = arg.substr(0, equals);
      value_ = arg.substr(equals + 1);
      inline_value_ = true;
    }
  }
  return true;
}

bool OptionReader::TakeValue(std::string& value, std::string& error) {
  if (inline_value_) {
    value = value_;
    return true;
  }
  if (at_ + 1 >= args_.size()) {
    error = name_ + " needs a value";
    return false;
  }
  // Taken whatever it looks like, even "--".
  value = args_[++at_];
  return true;
}

bool OptionReader::TakeNumber(uint64_t min, uint64_t max, uint64_t& number, std::string& error) {
  std::string value;
  if (!TakeValue(value, error)) return false;
  if (ParseWholeNumber(value, min, max, number)) return true;
  const std::string range = max == std::numeric_limits<uint64_t>::max()
                                ? "a whole number, " + Grouped(min) + " or more"
                                : "a whole number from " + Grouped(min) + " to " + Grouped(max);
  error = BadValue(value, range);
  return false;
}

std::string OptionReader::BadValue(const std::string& value, const std::string& expected) const {
  return "bad value for " + name_ + ": '" + formats::Printable(value) + "' (" + expected + ")";
}

std::string OptionReader::Unknown() const {
  return "unknown option '" + formats::Printable(Argument()) + "'";
}

}  // namespace host
