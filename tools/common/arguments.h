// A tool's arguments split as getopt splits them: before a lone "--", an argument that begins
// with '-' is an option (a lone "-" is an operand: standard input or output); "--" ends the
// options, and every argument after it is an operand however it begins, so that a file named
// "-x" can be given as "-- -x". For tools whose options take no value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/common/cli.h"

namespace tools_common {

struct SplitArguments {
  std::vector<std::string> options;   // in the order given
  std::vector<std::string> operands;  // in the order given
};

inline SplitArguments SplitOptionsFromOperands(const std::vector<std::string>& arguments) {
  SplitArguments split;
  bool options_ended = false;
  for (const std::string& argument : arguments) {
    if (!options_ended && argument == "--") {
      options_ended = true;
    } else if (!options_ended && argument.size() > 1 && argument[0] == '-') {
      split.options.push_back(argument);
    } else {
      split.operands.push_back(argument);
    }
  }
  return split;
}

// For a tool whose only options are -h, --help and --version: the exit code when the options end
// the run (the help or the version printed, or a usage error for the first other option), or
// nothing when the run goes on with the operands.
inline std::optional<int> AnswerOptions(std::string_view program, std::string_view help,
                                        const std::vector<std::string>& options) {
  for (const std::string& option : options) {
    if (option == "--help" || option == "-h") return PrintHelp(help);
    if (option == "--version") return PrintVersion(program);
    return UsageError(program, "unknown option '" + option + "'");
  }
  return std::nullopt;
}

// A generator's whole command line: the exit code when its options end the run (AnswerOptions),
// else nothing, with the operands in `operands`.
inline std::optional<int> ReadOperands(std::string_view program, std::string_view help, int argc,
                                       char** argv, std::vector<std::string>& operands) {
  SplitArguments split = SplitOptionsFromOperands({argv + 1, argv + argc});
  if (const std::optional<int> answered = AnswerOptions(program, help, split.options)) {
    return answered;
  }
  operands = std::move(split.operands);
  return std::nullopt;
}

}  // namespace tools_common
