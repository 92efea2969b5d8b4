// The built-in logo and palette: the structure that the scaler, the stars and the fade rely on,
// the embedded data equal to assets/logo.png, and the drawing program still making that file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "formats/indexed_png.h"

namespace {

using assets::IntroPalette;
using assets::kLogoColumns;
using assets::kLogoRows;
using assets::LogoImage;

// Palette index of the pixels the logo does not cover. Opaque pixels use 65..254, so this value
// splits the image in two.
constexpr int kTransparent = 64;

// A file that cannot be opened yields an empty vector and no error, so a caller that needs the
// file has to test for emptiness itself.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A scratch directory for one test, removed afterwards.
class ScratchDirectory {
 public:
  // The process id keeps test processes running at the same time apart; within one process, two
  // live objects need different names.
  explicit ScratchDirectory(const std::string& name)
      : path_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~ScratchDirectory() { std::filesystem::remove_all(path_); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Runs a command line; returns its exit status and, in `errors`, what it wrote to stderr.
int RunCommand(const std::string& command, const ScratchDirectory& scratch, std::string& errors) {
  const std::string errors_file = scratch.File("stderr.txt");
  // The shell receives the text unquoted, so the paths in it must hold no spaces or shell
  // characters. The stderr file is overwritten by each call on the same scratch directory.
  const int status = std::system((command + " >/dev/null 2>" + errors_file).c_str());
  const std::vector<uint8_t> bytes = ReadBytes(errors_file);
  errors.assign(bytes.begin(), bytes.end());
  // std::system returns a wait status, not an exit code. An abnormal end becomes -1, which matches
  // neither the 0 nor the 1 that the tests expect.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LogoImage, UsesEveryLogoColourAndOnlyThose) {
  std::array<int, 256> uses{};
  for (uint8_t v : LogoImage) ++uses[v];
  for (int index = 0; index < kTransparent; ++index) EXPECT_EQ(uses[index], 0) << index;
  // A palette colour that no pixel uses fails here, so the drawing has to use the full range
  // 65..254.
  for (int index = 65; index <= 254; ++index) EXPECT_GT(uses[index], 0) << index;
  EXPECT_EQ(uses[255], 0);
  EXPECT_EQ(uses[kTransparent], 16'853);
  // The two counts add up to 16,853 + 19,627 = 36,480 = 320 x 114, so together they also pin the
  // image size.
  EXPECT_EQ(static_cast<int>(LogoImage.size()) - uses[kTransparent], 19'627);
}

TEST(LogoImage, OpaquePixelsStayInsideTheirFrame) {
  int outside = 0;
  for (int row = 0; row < kLogoRows; ++row) {
    for (int column = 0; column < kLogoColumns; ++column) {
      if (LogoImage[column + row * kLogoColumns] == kTransparent) continue;
      // The frame is columns 6..313 and rows 1..110. Strays are counted so that a shifted logo
      // gives one failure, not one for each pixel.
      if (column < 6 || column > 313 || row < 1 || row > 110) ++outside;
    }
  }
  EXPECT_EQ(outside, 0);
}

TEST(IntroPalette, HasTheFixedStructure) {
  const auto entry = [](int i) {
    // Entries are packed as R, G, B: entry 70 occupies bytes 210..212.
    return std::array<int, 3>{IntroPalette[3 * i], IntroPalette[3 * i + 1],
                              IntroPalette[3 * i + 2]};
  };
  // Components are 6-bit values. The widening to 8 bits in EmbeddedDataIsThePng relies on this
  // limit.
  for (uint8_t v : IntroPalette) ASSERT_LE(v, 63);
  struct Fixed {
    int index;
    std::array<int, 3> rgb;
  };
  for (const Fixed& f :
       {Fixed{0, {0, 0, 0}}, Fixed{1, {0, 0, 0}}, Fixed{2, {2, 2, 2}}, Fixed{63, {63, 63, 63}},
        Fixed{64, {0, 0, 0}}, Fixed{65, {0, 0, 2}}, Fixed{255, {63, 63, 63}}}) {
    EXPECT_EQ(entry(f.index), f.rgb) << "entry " << f.index;
  }
  // The grey ramp starts at 2 because entry 1 is black, not {1, 1, 1}.
  for (int i = 2; i <= 63; ++i) EXPECT_EQ(entry(i), (std::array<int, 3>{i, i, i})) << i;
  // Blue exceeds green in every logo colour. Red equals green up to entry 125 and falls below it
  // from 126 on; entry 255 is white and therefore left out.
  for (int i = 65; i <= 254; ++i) {
    const auto [r, g, b] = entry(i);
    EXPECT_LT(g, b) << "entry " << i;
    if (i <= 125) {
      EXPECT_EQ(r, g) << "entry " << i;
    } else {
      EXPECT_LT(r, g) << "entry " << i;
    }
  }
}

TEST(LogoAsset, EmbeddedDataIsThePng) {
  formats::IndexedImage png;
  std::string error;
  ASSERT_TRUE(formats::ReadIndexedPng(KYRN_LOGO_PNG, png, error)) << error;
  // The size must be settled before std::equal below, which reads as many PNG pixels as LogoImage
  // has and knows no end for them.
  ASSERT_EQ(png.width, kLogoColumns);
  ASSERT_EQ(png.height, kLogoRows);
  EXPECT_EQ(png.palette_entries, 256);
  EXPECT_TRUE(std::equal(LogoImage.begin(), LogoImage.end(), png.pixels.begin()));
  for (int i = 0; i < 768; ++i) {
    const uint8_t v = IntroPalette[i];
    // Repeating the top two bits at the bottom stretches 0..63 over 0..255: 63 gives 252 | 3 =
    // 255, and 32 gives 128 | 2 = 130.
    ASSERT_EQ(png.palette[i], (v << 2) | (v >> 4)) << "palette byte " << i;
  }
}

TEST(LogoAsset, LogogenReproducesThePngByteForByte) {
  ScratchDirectory scratch("logogen_test");
  const std::string output = scratch.File("logo.png");
  std::string errors;
  ASSERT_EQ(RunCommand(std::string(LOGOGEN_PATH) + " " + output, scratch, errors), 0) << errors;
  const std::vector<uint8_t> made = ReadBytes(output);
  const std::vector<uint8_t> committed = ReadBytes(KYRN_LOGO_PNG);
  // Without this, a missing logo and a tool that wrote nothing would compare as two equal empty
  // vectors.
  ASSERT_FALSE(committed.empty());
  EXPECT_TRUE(made == committed) << "logogen no longer makes assets/logo.png (if the drawing "
                                    "changed on purpose, run it to remake the file): "
                                 << made.size() << " bytes against " << committed.size();
}

// logo-embed refuses what the build must not turn into data, and leaves no output behind.
TEST(LogoAsset, EmbedToolRefusesBadLogos) {
  ScratchDirectory scratch("logo_embed_test");
  formats::IndexedImage good;
  std::string error;
  ASSERT_TRUE(formats::ReadIndexedPng(KYRN_LOGO_PNG, good, error)) << error;

  formats::IndexedImage wrong_size = good;
  wrong_size.height = kLogoRows - 1;
  // The pixels shrink along with the height, so the image stays consistent and the writer accepts
  // it; only the embed tool has a reason to refuse it.
  wrong_size.pixels.resize(kLogoColumns * (kLogoRows - 1));
  formats::IndexedImage not_widened = good;
  not_widened.palette[3 * 70 + 2] = 0x81;  // 0x81 >> 2 = 32 widens to 0x82

  struct Case {
    const char* what;
    const formats::IndexedImage* image;
    const char* message_part;
  };
  for (const Case& c : {Case{"wrong size", &wrong_size, "320 x 113, not 320 x 114"},
                        Case{"not widened", &not_widened, "entry 70 B = 129"},
                        Case{"missing file", nullptr, "cannot open"}}) {
    SCOPED_TRACE(c.what);
    const std::string input = scratch.File("input.png");
    // The input left by the previous case has to go, or the missing-file case would find it.
    std::filesystem::remove(input);
    if (c.image != nullptr) {
      ASSERT_TRUE(formats::WriteIndexedPng(input, *c.image, error)) << error;
    }
    const std::string output = scratch.File("out.cpp");
    std::string errors;
    // Exactly 1 is required: a shell that cannot find the tool returns 127, which must not pass as
    // a refusal.
    EXPECT_EQ(
        RunCommand(std::string(LOGO_EMBED_PATH) + " " + input + " " + output, scratch, errors), 1);
    EXPECT_NE(errors.find(c.message_part), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

}  // namespace
