// logo-embed: turns assets/logo.png into the C++ definitions of assets::LogoImage and
// assets::IntroPalette (declared in assets/assets.h). Run by the build.
//
//   logo-embed LOGO.png OUTPUT.cpp
//
// The PNG must be indexed with 8 bits per pixel, 320 x 114, with a 256-entry palette whose every
// component is a 6-bit DAC value v widened to 8 bits as (v << 2) | (v >> 4); the palette is stored
// as those 6-bit values. Anything else is an error and no output is left behind.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "formats/indexed_png.h"
#include "formats/safe_output.h"
#include "platform/vga_dac.h"
#include "tools/common/arguments.h"
#include "tools/common/cli.h"
#include "tools/common/tool_main.h"

namespace {

bool Fail(const std::string& message) {
  std::fprintf(stderr, "logo-embed: %s\n", message.c_str());
  return false;
}

// The palette as 6-bit values, or false when an entry is not a widened 6-bit value.
bool SixBitPalette(const formats::IndexedImage& image, std::array<uint8_t, 768>& palette,
                   const std::string& path) {
  static const char* const kComponent[] = {"R", "G", "B"};
  for (int i = 0; i < 768; ++i) {
    const uint8_t wide = image.palette[i];
    const uint8_t v = wide >> 2;
    if (platform::WidenDac(v) != wide) {
      return Fail(path + ": palette entry " + std::to_string(i / 3) + " " + kComponent[i % 3] +
                  " = " + std::to_string(wide) + " is not a widened 6-bit value");
    }
    palette[i] = v;
  }
  return true;
}

void WriteBytes(std::ostream& out, const uint8_t* bytes, size_t count, size_t per_line) {
  for (size_t i = 0; i < count; ++i) {
    out << (i % per_line == 0 ? "\n   " : "") << ' ' << int{bytes[i]} << ',';
  }
  out << '\n';
}

bool Embed(const std::string& png_path, const std::string& cpp_path) {
  formats::IndexedImage image;
  std::string error;
  if (!formats::ReadIndexedPng(png_path, image, error)) return Fail(error);
  if (image.width != assets::kLogoColumns || image.height != assets::kLogoRows) {
    return Fail(png_path + ": the logo is " + std::to_string(image.width) + " x " +
                std::to_string(image.height) + ", not " + std::to_string(assets::kLogoColumns) +
                " x " + std::to_string(assets::kLogoRows));
  }
  if (image.palette_entries != 256) {
    return Fail(png_path + ": the palette has " + std::to_string(image.palette_entries) +
                " entries, not 256");
  }
  std::array<uint8_t, 768> palette{};
  if (!SixBitPalette(image, palette, png_path)) return false;

  // Written through the safe writer, so a failed run leaves no partial file.
  std::ostringstream out;
  out << "// Made by logo-embed from " << std::filesystem::path(png_path).filename().string()
      << "; not to be edited.\n"
      << "#include \"assets/assets.h\"\n\nnamespace assets {\n\n"
      << "const std::array<uint8_t, kLogoColumns * kLogoRows> LogoImage = {{";
  WriteBytes(out, image.pixels.data(), image.pixels.size(), 20);
  out << "}};\n\nconst std::array<uint8_t, 768> IntroPalette = {{";
  WriteBytes(out, palette.data(), palette.size(), 12);
  out << "}};\n\n}  // namespace assets\n";
  if (!formats::WriteFileSafely(cpp_path, out.str(), error)) return Fail(error);
  return true;
}

constexpr char kProgram[] = "logo-embed";

constexpr char kHelp[] =
    "Usage: logo-embed [OPTION]... [--] LOGO.png OUTPUT.cpp\n"
    "Turns the indexed logo (320 x 114, a palette of 6-bit DAC values widened to 8 bits) into the\n"
    "C++ definitions of assets::LogoImage and assets::IntroPalette. Run by the build.\n"
    "\n"
    "Options:\n"
    "  -h, --help   print this text and exit\n"
    "  --version    print the version and exit\n"
    "  --           end of options: every argument after it is an operand\n"
    "\n"
    "Exit status:\n"
    "  0  OUTPUT.cpp was written\n"
    "  1  the logo is not what the intro needs, or OUTPUT.cpp could not be written (then no\n"
    "     output is left behind)\n"
    "  2  the command line is wrong\n"
    "  128+N  ended by signal N (SIGINT, SIGTERM, SIGHUP), with no output left behind\n";

}  // namespace

static int ToolMain(int argc, char** argv) {
  std::vector<std::string> operands;
  if (const std::optional<int> answered =
          tools_common::ReadOperands(kProgram, kHelp, argc, argv, operands)) {
    return *answered;
  }
  if (operands.size() != 2)
    return tools_common::UsageError(kProgram, "needs LOGO.png and OUTPUT.cpp");
  return Embed(operands[0], operands[1]) ? 0 : 1;
}

int main(int argc, char** argv) {
  return tools_common::RunTool(kProgram, argc, argv, ToolMain);
}
