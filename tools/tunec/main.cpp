// tunec: compiles a score to a RAD 1.0 tune.
//   tunec SCORE OUTPUT        write OUTPUT (formats/safe_output.h: complete or not at all)
//   tunec --stats SCORE       print where the bytes go, also when the size does not match yet
// The whole command line is in kHelp.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "formats/printable_text.h"
#include "formats/safe_output.h"
#include "tools/common/cli.h"
#include "tools/common/tool_main.h"
#include "tools/tunec/rad_writer.h"
#include "tools/tunec/score_compiler.h"

namespace {

constexpr char kProgram[] = "tunec";

constexpr char kHelp[] =
    "Usage: tunec SCORE OUTPUT\n"
    "  or:  tunec --stats SCORE\n"
    "Compiles a score (the notation of assets/tune/*.score) to a RAD 1.0 tune. OUTPUT is\n"
    "written beside itself and renamed into place when complete, so it is either the whole\n"
    "tune or left as it was; \"-\" is standard output (not a terminal).\n"
    "\n"
    "Options:\n"
    "  --stats      print where the bytes go (description, each pattern, the total) instead\n"
    "               of writing a file, also while the size the score asks for is not met\n"
    "  -h, --help   print this text and exit\n"
    "  --version    print the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0  the tune was written (or its statistics printed)\n"
    "  1  SCORE could not be read, has a fault (reported as SCORE:LINE: message), compiles to\n"
    "     more than the player reads of a file (65,528 bytes), or OUTPUT could not be written\n"
    "  2  the command line is wrong\n"
    "  128+N  ended by signal N (SIGINT, SIGTERM, SIGHUP), with no output left behind\n"
    "\n"
    "\"--\" ends the options: the arguments after it are file names.\n";

// "SCORE:LINE: message", or "SCORE: message" for a fault of the whole tune; the name and the
// message (which may quote the score) shown with their control characters escaped.
void PrintFault(const std::string& score_path, const tunec::ScoreError& error) {
  std::cerr << formats::Printable(score_path) << ":";
  if (error.line > 0) std::cerr << error.line << ":";
  std::cerr << " " << formats::Printable(error.message) << "\n";
}

// Reads the score at `path` whole. False, with the system's reason ("Is a directory"), when it
// cannot: a folder opens as a stream on Linux and would read as an empty score.
bool ReadText(const std::string& path, std::string& text, std::string& reason) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  text.clear();
  char chunk[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reason = std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (got == 0) break;
    text.append(chunk, static_cast<size_t>(got));
  }
  ::close(fd);
  return true;
}

int PrintStats(const std::string& score_path, const std::string& text) {
  const tunec::ParseResult parsed = tunec::ParseScore(text);
  if (!parsed.ok) {
    PrintFault(score_path, parsed.error);
    return 1;
  }
  const tunec::Tune& tune = parsed.tune;
  const auto bytes = tunec::WriteRad(tune);
  std::cout << "description " << tune.description.size() + (tune.has_description ? 1 : 0)
            << " bytes\n";
  int notes = 0;
  for (const auto& pattern : tune.patterns) {
    int lines = 0, entries = 0;
    for (const auto& events : pattern.lines) {
      lines += events.empty() ? 0 : 1;
      entries += static_cast<int>(events.size());
    }
    notes += entries;
    std::cout << "pattern " << pattern.number << " " << formats::Printable(pattern.name) << ": "
              << lines << " lines, " << entries << " entries, " << tunec::StoredPatternSize(pattern)
              << " bytes\n";
  }
  std::cout << "total " << bytes.size() << " bytes";
  if (tune.expected_size) {
    std::cout << " (size asks for " << *tune.expected_size << ": "
              << static_cast<int>(bytes.size()) - *tune.expected_size << ")";
  }
  std::cout << ", " << notes << " entries\n";
  return 0;
}

}  // namespace

static int ToolMain(int argc, char** argv) {
  std::vector<std::string> operands;
  bool stats = false;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (options_ended) {
      operands.push_back(argument);
    } else if (argument == "--") {
      options_ended = true;  // what follows are file names, even those that start with '-'
    } else if (argument == "--help" || argument == "-h") {
      return tools_common::PrintHelp(kHelp);
    } else if (argument == "--version") {
      return tools_common::PrintVersion(kProgram);
    } else if (argument == "--stats") {
      stats = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      return tools_common::UsageError(kProgram,
                                      "unknown option '" + formats::Printable(argument) + "'");
    } else {
      operands.push_back(argument);
    }
  }
  if (stats && operands.size() != 1) {
    return tools_common::UsageError(kProgram, "--stats takes one SCORE");
  }
  if (!stats && operands.size() != 2) {
    return tools_common::UsageError(kProgram, "needs SCORE and OUTPUT");
  }
  // A tune on a terminal would be noise and escape sequences: refused, as gzip refuses to write
  // compressed data to one.
  if (!stats && operands[1] == "-" && ::isatty(STDOUT_FILENO)) {
    std::cerr << "tunec: -: will not write binary data to a terminal\n";
    return 1;
  }
  const std::string& score_path = operands[0];
  std::string text;
  std::string reason;
  if (!ReadText(score_path, text, reason)) {
    std::cerr << "tunec: " << formats::Printable(score_path) << ": " << reason << "\n";
    return 1;
  }
  if (stats) return PrintStats(score_path, text);

  const tunec::CompileResult result = tunec::CompileScore(text);
  if (!result.ok) {
    PrintFault(score_path, result.error);
    return 1;
  }
  std::string error;
  if (!formats::WriteFileSafely(operands[1], result.bytes, error)) {
    std::cerr << "tunec: " << formats::Printable(error) << "\n";
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  return tools_common::RunTool(kProgram, argc, argv, ToolMain);
}
