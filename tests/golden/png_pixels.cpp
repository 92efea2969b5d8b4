// For the golden run: what each PNG shows, apart from how it is encoded. For every FILE.png
// given, writes OUTDIR/FILE.pixels: the width and height, the pHYs pixel aspect (x, y; 0, 0 when
// it has none), each 4 bytes big-endian, then the 768 palette bytes and the indices, row by row.
// Two encodings of one picture give the same file. Usage: png_pixels OUTDIR FILE.png...
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/indexed_png.h"
#include "formats/safe_output.h"

namespace {

void PutBigEndian32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(uint8_t(value >> shift));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: png_pixels OUTDIR FILE.png...\n");
    return 2;
  }
  const std::filesystem::path out_dir = argv[1];
  for (int i = 2; i < argc; ++i) {
    formats::IndexedImage image;
    std::string error;
    if (!formats::ReadIndexedPng(argv[i], image, error)) {
      std::fprintf(stderr, "png_pixels: %s\n", error.c_str());
      return 1;
    }
    std::vector<uint8_t> bytes;
    PutBigEndian32(bytes, uint32_t(image.width));
    PutBigEndian32(bytes, uint32_t(image.height));
    PutBigEndian32(bytes, image.aspect ? image.aspect->x : 0);
    PutBigEndian32(bytes, image.aspect ? image.aspect->y : 0);
    bytes.insert(bytes.end(), image.palette.begin(), image.palette.end());
    bytes.insert(bytes.end(), image.pixels.begin(), image.pixels.end());
    const std::filesystem::path name = std::filesystem::path(argv[i]).filename();
    if (!formats::WriteFileSafely(out_dir / name.stem().concat(".pixels"), bytes, error)) {
      std::fprintf(stderr, "png_pixels: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
