// A command line read one argument at a time, as getopt_long reads long options: an option's
// value is the next argument ("--refreshes 100") or follows '=' ("--refreshes=100"); "--" ends
// the options, and every argument after it is an operand however it begins; a lone "-" is an
// operand (standard input or output). The messages for a missing or bad value are the same in
// every tool that reads its options here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

class OptionReader {
 public:
  explicit OptionReader(const std::vector<std::string>& args) : args_(args) {}

  // Moves to the next argument (a first "--" is taken here and never shown); false past the last.
  bool Next();
  // After "--", a lone "-", or an argument that does not begin with '-'.
  bool IsOperand() const { return operand_; }
  // The option's name ("--refreshes" for "--refreshes=100"); an operand as given.
  const std::string& Name() const { return name_; }
  // The argument as given.
  const std::string& Argument() const { return args_[at_]; }
  // The option came as "--name=VALUE": a flag given so is an unknown option.
  bool HasInlineValue() const { return inline_value_; }

  // The option's value: after '=', else the next argument. False with "--x needs a value".
  bool TakeValue(std::string& value, std::string& error);
  // A whole number of min..max as the value. False with "bad value for --x: 'V' (a whole number
  // from MIN to MAX)".
  bool TakeNumber(uint64_t min, uint64_t max, uint64_t& number, std::string& error);
  // The message for a value the caller found bad: "bad value for --x: 'V' (EXPECTED)", the value
  // shown with its control characters escaped.
  std::string BadValue(const std::string& value, const std::string& expected) const;
  // "unknown option 'ARGUMENT'", escaped alike.
  std::string Unknown() const;

 private:
  const std::vector<std::string>& args_;
  size_t at_ = 0;
  bool started_ = false;
  bool options_ended_ = false;
  bool operand_ = false;
  bool inline_value_ = false;
  std::string name_;
  std::string value_;  // after '='
};

// 1234567 as "1,234,567", as the tools' help writes its numbers.
std::string Grouped(uint64_t number);

}  // namespace host
