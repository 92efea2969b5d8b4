/*
 * Renders the finished logo indices into enlarged PNGs. Plain views go straight from the logo
 * through Enlarged to Write; the simulated screens first pass through DrawScaled, which lays the
 * logo over a star background or an empty canvas. Pixels stay palette indices throughout, so one
 * image can be shown with different palettes.
 */
#include "tools/logogen/preview.h"

#include <stdexcept>

#include "formats/indexed_png.h"
#include "platform/memory.h"
#include "tools/logogen/field.h"
#include "tools/logogen/palette.h"

namespace logogen {
namespace {

constexpr int kScreenColumns = platform::kGraphicsColumns;
constexpr int kScreenRows = platform::kGraphicsRows;

// The intro's nearest-neighbour scaler: 7-bit fixed-point steps, index 64 and below not drawn.
void DrawScaled(const std::vector<uint8_t>& logo, int width, int height, int left, int top,
                std::vector<uint8_t>& screen) {
  // A zero size becomes 1, which keeps the divisions below defined.
  if (width == 0) width = 1;
  if (height == 0) height = 1;
  // Steps are in 1/128 source pixels: width 150 gives 40832 / 150 = 272, so column k reads source
  // column 272 * k >> 7, ending at 318.
  const uint16_t column_step = static_cast<uint16_t>(319 * 128 / width);
  const uint16_t row_step = static_cast<uint16_t>(113 * 128 / height);
  uint16_t row_at = 0;
  // Both ends are included, so width 150 covers 151 columns. Nothing is clipped: the whole
  // rectangle must fit on the screen.
  for (int row = top; row <= top + height; ++row) {
    uint16_t column_at = 0;
    for (int column = left; column <= left + width; ++column) {
      const uint8_t v = logo[(column_at >> 7) + (row_at >> 7) * kColumns];
      if (v > kTransparent) screen[column + row * kScreenColumns] = v;
      column_at = static_cast<uint16_t>(column_at + column_step);
    }
    row_at = static_cast<uint16_t>(row_at + row_step);
  }
}

// A fixed starfield in the stars' grey ramp (16..63).
std::vector<uint8_t> StarryScreen() {
  std::vector<uint8_t> screen(kScreenColumns * kScreenRows, 0);
  // The constant seed gives every call the same stars, so repeated runs produce identical
  // previews.
  uint32_t seed = 12345;
  for (int i = 0; i < 255; ++i) {
    seed = seed * 1103515245u + 12345u;
    // The shift drops the generator's low bits, which repeat with short periods.
    const int column = (seed >> 8) % kScreenColumns;
    seed = seed * 1103515245u + 12345u;
    const int row = (seed >> 8) % kScreenRows;
    seed = seed * 1103515245u + 12345u;
    screen[column + row * kScreenColumns] = static_cast<uint8_t>(16 + (seed >> 8) % 48);
  }
  return screen;
}

// Nearest-neighbour enlargement by x_scale and y_scale tenths.
formats::IndexedImage Enlarged(const std::vector<uint8_t>& pixels, int width, int height,
                               int x_tenths, int y_tenths,
                               const std::array<uint8_t, 768>& palette) {
  formats::IndexedImage out;
  out.width = width * x_tenths / 10;
  out.height = height * y_tenths / 10;
  out.palette = palette;
  out.pixels.resize(out.width * out.height);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      // Rounding down keeps the source index in range: at 36 tenths, output rows 0 to 3 read row 0
      // and row 4 reads row 1.
      out.pixels[x + y * out.width] = pixels[(x * 10 / x_tenths) + (y * 10 / y_tenths) * width];
    }
  }
  return out;
}

void Write(const std::string& path, const formats::IndexedImage& image) {
  std::string error;
  // The exception ends WritePreviews at the first failure; previews written earlier stay.
  if (!formats::WriteIndexedPng(path, image, error)) throw std::runtime_error(error);
}

}  // namespace

void WritePreviews(const std::string& directory, const std::vector<uint8_t>& image,
                   const std::array<uint8_t, 768>& palette6) {
  std::array<uint8_t, 768> palette{};
  for (int i = 0; i < 768; ++i) palette[i] = Widen6(palette6[i]);
  // Copied after widening, so the replacement colour below is in 8-bit values.
  std::array<uint8_t, 768> mask_palette = palette;
  mask_palette[3 * kTransparent] = 160;  // transparent shown as dull magenta
  mask_palette[3 * kTransparent + 1] = 40;
  mask_palette[3 * kTransparent + 2] = 120;

  Write(directory + "/logo-x3.png", Enlarged(image, kColumns, kRows, 30, 30, palette));
  Write(directory + "/logo-mask-x3.png", Enlarged(image, kColumns, kRows, 30, 30, mask_palette));

  // Screens as a 4:3 monitor shows mode 0x13: pixels 5 wide to 6 high.
  std::vector<uint8_t> full = StarryScreen();
  DrawScaled(image, 319, 106, 0, 45, full);
  Write(directory + "/screen-full.png",
        Enlarged(full, kScreenColumns, kScreenRows, 30, 36, palette));
  std::vector<uint8_t> orbit = StarryScreen();
  DrawScaled(image, 150, 50, 40, 20, orbit);
  DrawScaled(image, 150, 50, 130, 130, orbit);
  Write(directory + "/screen-orbit.png",
        Enlarged(orbit, kScreenColumns, kScreenRows, 30, 36, palette));

  // DrawScaled assumes rows of kScreenColumns, so the small logo is drawn on a full-width canvas
  // and its 151 x 51 corner copied out.
  std::vector<uint8_t> small(151 * 51, 0);
  std::vector<uint8_t> canvas(kScreenColumns * kScreenRows, 0);
  DrawScaled(image, 150, 50, 0, 0, canvas);
  for (int y = 0; y < 51; ++y) {
    for (int x = 0; x < 151; ++x) small[x + y * 151] = canvas[x + y * kScreenColumns];
  }
  Write(directory + "/orbit-x4.png", Enlarged(small, 151, 51, 40, 48, palette));
}

}  // namespace logogen
