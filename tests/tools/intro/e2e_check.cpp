// e2e-check: what the end-to-end scripts look at in the intro's output files.
//
//   e2e-check shot SHOT.png CAPTURE_DIR   the window's screenshot shows the logo exactly as one
//                                         of intro-capture's refreshes does, with stars around it
//   e2e-check sound RAW                   SDL's disk audio (32-bit float samples) holds music
//   e2e-check silence RAW                 ... holds only silence
//
// Exit code 0 when the check holds, 1 with a one-line reason when not, 2 for bad arguments.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/indexed_png.h"

namespace {

// Judges saved pictures and raw sound, with the verdict as the process's exit code. main picks the
// check by its first argument and the exact argument count. CheckShot first tests the screenshot
// alone, then searches the capture folder for a picture with the same palette and logo pixels.
// CheckSound reduces the samples to rms and peak and compares those with limits. A check that does
// not hold returns through Fail, which prints the reason.
constexpr uint8_t kFirstLogoIndex = 65;  // 64 is the logo's transparent index
constexpr uint8_t kDimmestStar = 16;
constexpr uint8_t kBrightestStar = 63;
constexpr int kMinimumStars = 20;

int Fail(const std::string& reason) {
  std::fprintf(stderr, "e2e-check: %s\n", reason.c_str());
  return 1;
}

int CheckShot(const std::string& shot_path, const std::string& capture_dir) {
  formats::IndexedImage shot;
  std::string error;
  if (!formats::ReadIndexedPng(shot_path, shot, error)) return Fail(error);
  if (shot.width != 320 || shot.height != 200) return Fail("the screenshot is not 320 x 200");
  if (!shot.aspect || !(*shot.aspect == formats::kMonitorPixelAspect)) {
    return Fail("the screenshot has no 5:6 pixel aspect");
  }
  int stars = 0;
  int logo = 0;
  for (uint8_t index : shot.pixels) {
    // Each comparison adds 0 or 1. Index 40 counts as a star and 70 as logo; 64 and anything below
    // 16 count as neither.
    stars += index >= kDimmestStar && index <= kBrightestStar;
    logo += index >= kFirstLogoIndex;
  }
  if (stars < kMinimumStars) return Fail("hardly any stars: " + std::to_string(stars));
  // Needed before the search: a shot without a logo would match any refresh without one that has
  // the same palette.
  if (logo == 0) return Fail("no logo in the screenshot");

  std::vector<std::filesystem::path> refreshes;
  for (const auto& entry : std::filesystem::directory_iterator(capture_dir)) {
    if (entry.path().extension() == ".png") refreshes.push_back(entry.path());
  }
  for (const std::filesystem::path& path : refreshes) {
    formats::IndexedImage refresh;
    if (!formats::ReadIndexedPng(path.string(), refresh, error)) return Fail(error);
    // Equal indices mean equal colours only under the same palette, and equal sizes let the loop
    // index both pictures.
    if (refresh.pixels.size() != shot.pixels.size() || refresh.palette != shot.palette) continue;
    bool same_logo = true;
    for (size_t i = 0; i < shot.pixels.size() && same_logo; ++i) {
      const bool shot_logo = shot.pixels[i] >= kFirstLogoIndex;
      const bool refresh_logo = refresh.pixels[i] >= kFirstLogoIndex;
      // Both pixels must be logo with the same index, or both not logo. 70 against 30 fails, while
      // 20 against 50 passes, since stars may differ.
      same_logo = shot_logo == refresh_logo && (!shot_logo || shot.pixels[i] == refresh.pixels[i]);
    }
    if (same_logo) {
      std::printf("the logo matches %s (%d logo pixels, %d star pixels)\n", path.filename().c_str(),
                  logo, stars);
      return 0;
    }
  }
  return Fail("the logo matches none of the " + std::to_string(refreshes.size()) +
              " captured refreshes");
}

int CheckSound(const std::string& path, bool want_sound) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail("cannot open " + path);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  // Left-over bytes that do not fill a whole float are ignored.
  const size_t count = bytes.size() / sizeof(float);
  if (count == 0) return Fail("no audio at all in " + path);
  double sum = 0;
  float peak = 0;
  for (size_t i = 0; i < count; ++i) {
    float sample = 0;
    // Copying the bytes avoids reading a float through a char pointer, which would break aliasing
    // rules.
    std::memcpy(&sample, &bytes[i * sizeof(float)], sizeof sample);
    // A NaN makes the comparisons below false, so without this check it would pass as good sound.
    if (!std::isfinite(sample)) return Fail("a sample that is not a number");
    sum += double{sample} * sample;
    peak = std::max(peak, std::fabs(sample));
  }
  const double rms = std::sqrt(sum / static_cast<double>(count));
  std::printf("%zu samples, rms %.4f, peak %.4f\n", count, rms, peak);
  if (peak > 1.0f) return Fail("clipping");
  if (want_sound && rms < 0.01) return Fail("no music");
  // Silence is exact: a single non-zero sample fails, whereas music is judged by its rms over the
  // whole file.
  if (!want_sound && peak > 0.0f) return Fail("sound where there should be silence");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "shot" && argc == 4) return CheckShot(argv[2], argv[3]);
  if (what == "sound" && argc == 3) return CheckSound(argv[2], true);
  if (what == "silence" && argc == 3) return CheckSound(argv[2], false);
  std::fprintf(stderr, "usage: e2e-check shot SHOT.png CAPTURE_DIR | sound RAW | silence RAW\n");
  return 2;
}
