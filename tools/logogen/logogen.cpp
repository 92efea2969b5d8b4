// logogen: draws the intro's logo "KyRN" and writes it, with the intro's palette, as the indexed
// PNG that the build embeds (assets/logo.png). The same program always writes the same bytes.
//
//   logogen OUTPUT.png [--previews DIRECTORY]   (the whole command line: kHelp)
//
// The steps: letter polygons -> fine raster -> signed distances -> silhouette fitted to the exact
// pixel count -> chrome tones -> palette indices fitted so that every logo colour is used.
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "formats/indexed_png.h"
#include "tools/common/cli.h"
#include "tools/common/tool_main.h"
#include "tools/logogen/field.h"
#include "tools/logogen/fit.h"
#include "tools/logogen/geometry.h"
#include "tools/logogen/palette.h"
#include "tools/logogen/preview.h"
#include "tools/logogen/shading.h"

namespace {

// The extrusion's depth toward the bottom right, in logo pixels.
constexpr int kExtrudeX = 3;
constexpr int kExtrudeY = 4;

std::vector<uint8_t> DrawLogo(double& outline_width, int& recoloured) {
  using namespace logogen;
  const FineMask letters = Rasterize(KyrnLetters());
  const FineMask body = Sweep(letters, kExtrudeX * kFine, kExtrudeY * kFine);
  LogoFields fields;
  fields.letters = SignedDistance(letters);
  fields.body = SignedDistance(body);
  fields.extrusion_length = std::sqrt(double(kExtrudeX * kExtrudeX + kExtrudeY * kExtrudeY));

  // The glints' pixels are always part of the silhouette; the outline follows the body.
  std::vector<double> claim = fields.body;
  for (int i = 0; i < kColumns * kRows; ++i) {
    if (GlintAt(i % kColumns, i / kColumns) > 0)
      claim[i] = -std::numeric_limits<double>::infinity();
  }
  const std::vector<uint8_t> opaque = FitSilhouette(claim, outline_width);
  std::vector<Tone> tones(kColumns * kRows);
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const int i = column + row * kColumns;
      if (opaque[i]) tones[i] = WithGlint(ShadePixel(fields, column, row), GlintAt(column, row));
    }
  }
  return FitColours(tones, recoloured);
}

constexpr char kProgram[] = "logogen";

constexpr char kHelp[] =
    "Usage: logogen [--previews DIRECTORY] [--] OUTPUT.png\n"
    "Draws the intro's logo \"KyRN\" (320 x 114, a bevelled chrome face) and writes it with the\n"
    "intro's palette as an indexed PNG, the file the build embeds (assets/logo.png). The same\n"
    "program always writes the same bytes.\n"
    "\n"
    "Options:\n"
    "  --previews DIRECTORY  also write enlarged views for judging the look into DIRECTORY\n"
    "  -h, --help            print this text and exit\n"
    "  --version             print the version and exit\n"
    "  --                    end of options: the argument after it is OUTPUT.png\n"
    "\n"
    "Exit status:\n"
    "  0  the logo was written\n"
    "  1  it could not be drawn or written\n"
    "  2  the command line is wrong\n"
    "  128+N  ended by signal N (SIGINT, SIGTERM, SIGHUP), with no output left behind\n";

}  // namespace

static int ToolMain(int argc, char** argv) {
  std::string output;
  std::string previews;
  bool options_ended = false;  // after "--", OUTPUT.png may begin with '-'
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options_ended || arg == "-" || !arg.starts_with("-")) {
      if (!output.empty()) {
        return tools_common::UsageError(kProgram, "one OUTPUT.png only, not also '" + arg + "'");
      }
      output = arg;
      continue;
    }
    if (arg == "--") {
      options_ended = true;
    } else if (arg == "--help" || arg == "-h") {
      return tools_common::PrintHelp(kHelp);
    } else if (arg == "--version") {
      return tools_common::PrintVersion(kProgram);
    } else if (arg == "--previews") {
      if (i + 1 >= argc) return tools_common::UsageError(kProgram, "--previews needs a DIRECTORY");
      previews = argv[++i];
    } else {
      return tools_common::UsageError(kProgram, "unknown option '" + arg + "'");
    }
  }
  if (output.empty()) return tools_common::UsageError(kProgram, "needs OUTPUT.png");

  try {
    double outline_width = 0;
    int recoloured = 0;
    const std::vector<uint8_t> logo = DrawLogo(outline_width, recoloured);
    const std::array<uint8_t, 768> palette6 = logogen::IntroPalette6();

    formats::IndexedImage image;
    image.width = logogen::kColumns;
    image.height = logogen::kRows;
    image.pixels = logo;
    for (int i = 0; i < 768; ++i) image.palette[i] = logogen::Widen6(palette6[i]);
    std::string error;
    if (!formats::WriteIndexedPng(output, image, error)) {
      std::fprintf(stderr, "logogen: %s\n", error.c_str());
      return 1;
    }
    if (!previews.empty()) logogen::WritePreviews(previews, logo, palette6);
    std::printf("logogen: wrote %s (outline %.2f px wide, %d pixels recoloured)\n", output.c_str(),
                outline_width, recoloured);
  } catch (const std::bad_alloc&) {
    throw;  // out of memory is the same in every tool (tools/common/tool_main.h)
  } catch (const std::exception& e) {
    std::fprintf(stderr, "logogen: %s\n", e.what());
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  return tools_common::RunTool(kProgram, argc, argv, ToolMain);
}
