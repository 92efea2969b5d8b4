// tune-embed: the build's post-link step for an executable that carries the tune.
//
//   tune-embed EXECUTABLE TUNE TITLE AUTHOR GROUP DATE
//
// Writes the program image's size into the executable's EmbeddedTuneOffset and appends the tune,
// the end-of-file mark and the SAUCE record (see tune_embedding.h). Exit code 0, or 1 with one
// line on standard error; 2 for a wrong command line.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tools/common/arguments.h"
#include "tools/common/cli.h"
#include "tools/common/tool_main.h"
#include "tools/tune-embed/tune_embedding.h"

namespace {

constexpr char kProgram[] = "tune-embed";

constexpr char kHelp[] =
    "Usage: tune-embed [OPTION]... [--] EXECUTABLE TUNE TITLE AUTHOR GROUP DATE\n"
    "The build's post-link step: writes the program image's size into EXECUTABLE's\n"
    "EmbeddedTuneOffset and appends TUNE, the end-of-file mark 0x1A and a SAUCE record with\n"
    "TITLE, AUTHOR, GROUP and DATE (CCYYMMDD).\n"
    "\n"
    "Options:\n"
    "  -h, --help   print this text and exit\n"
    "  --version    print the version and exit\n"
    "  --           end of options: every argument after it is an operand\n"
    "\n"
    "Exit status:\n"
    "  0  the tune was embedded\n"
    "  1  a file could not be read or written, or EXECUTABLE has no EmbeddedTuneOffset\n"
    "  2  the command line is wrong\n"
    "  128+N  ended by signal N (SIGINT, SIGTERM, SIGHUP), with no output left behind\n";

}  // namespace

static int ToolMain(int argc, char** argv) {
  std::vector<std::string> operands;
  if (const std::optional<int> answered =
          tools_common::ReadOperands(kProgram, kHelp, argc, argv, operands)) {
    return *answered;
  }
  if (operands.size() != 6) {
    return tools_common::UsageError(kProgram,
                                    "needs EXECUTABLE TUNE TITLE AUTHOR GROUP DATE, six operands");
  }
  std::string error;
  std::vector<uint8_t> tune;
  if (!tune_embedding::ReadFile(operands[1], tune, error) ||
      !tune_embedding::Embed(operands[0], tune,
                             {operands[2], operands[3], operands[4], operands[5]}, error)) {
    std::fprintf(stderr, "tune-embed: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  return tools_common::RunTool(kProgram, argc, argv, ToolMain);
}
