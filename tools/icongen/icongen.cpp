// icongen: draws the intro's desktop icon from its logo.
//   icongen LOGO.png SIZE OUTPUT.png
#include <charconv>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "formats/indexed_png.h"
#include "formats/safe_output.h"
#include "tools/common/arguments.h"
#include "tools/common/cli.h"
#include "tools/common/tool_main.h"
#include "tools/icongen/icon_drawing.h"

namespace {

constexpr char kProgram[] = "icongen";
constexpr char kHelp[] =
    "Usage: icongen [OPTION]... [--] LOGO.png SIZE OUTPUT.png\n"
    "Draws the desktop icon, SIZE x SIZE pixels (16 to 1024) in RGBA, from the indexed logo\n"
    "(its index 64 transparent) and writes it as OUTPUT.png.\n"
    "\n"
    "Options:\n"
    "  -h, --help   print this text and exit\n"
    "  --version    print the version and exit\n"
    "  --           end of options: every argument after it is an operand\n"
    "\n"
    "Exit status:\n"
    "  0  the icon was written\n"
    "  1  the logo could not be read or the icon not written\n"
    "  2  the command line is wrong\n"
    "  128+N  ended by signal N (SIGINT, SIGTERM, SIGHUP), with no output left behind\n";

}  // namespace

// The exit code is 2 for a wrong command line and 1 when reading, encoding or writing fails. The
// operands are checked before a file is opened, so a usage error leaves OUTPUT.png as it was.
static int ToolMain(int argc, char** argv) {
  std::vector<std::string> args;
  if (const std::optional<int> answered =
          tools_common::ReadOperands(kProgram, kHelp, argc, argv, args)) {
    return *answered;
  }
  if (args.size() != 3) return tools_common::UsageError(kProgram, "needs LOGO.png SIZE OUTPUT.png");
  int size = 0;
  const std::string& text = args[1];
  // from_chars stops at the first character that is no digit and still reports success, so the end
  // is compared too: "64px" gives 64 with the end at "p" and is refused. Empty text and a number
  // too big for int come back as an error code, and "+64" is refused because from_chars takes no
  // plus sign.
  const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), size);
  if (code != std::errc() || end != text.data() + text.size() || size < icongen::kMinSize ||
      size > icongen::kMaxSize) {
    return tools_common::UsageError(
        kProgram, "SIZE takes a whole number from 16 to 1024, not '" + text + "'");
  }
  formats::IndexedImage logo;
  std::string error;
  std::vector<uint8_t> png;
  // The order matters, as || stops at the first failure: the icon is drawn only from a logo that
  // was read, the output is written only once the whole PNG is in memory, and error holds the
  // reason of the step that failed.
  if (!formats::ReadIndexedPng(args[0], logo, error) ||
      !icongen::EncodeRgbaPng(icongen::DrawIcon(logo, size), size, png, error) ||
      !formats::WriteFileSafely(args[2], png, error)) {
    std::cerr << kProgram << ": " << error << "\n";
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  return tools_common::RunTool(kProgram, argc, argv, ToolMain);
}
