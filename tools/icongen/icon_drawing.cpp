/*
 * Turns an indexed logo into a square RGBA icon by supersampling, then compresses such pixels into
 * a PNG held in memory. DrawIcon's result goes to EncodeRgbaPng with the same size, because the
 * encoder steps through the buffer in rows of size * 4 bytes.
 */
#include "tools/icongen/icon_drawing.h"

#include <png.h>

#include <algorithm>

namespace icongen {

namespace {

constexpr int kSamples = 4;  // per axis, per icon pixel

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

}  // namespace

std::vector<uint8_t> DrawIcon(const formats::IndexedImage& logo, int size) {
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4, 0);
  // For a 320 x 200 logo at size 64: margin 4, scale 56 / 320 = 0.175, drawn height 35, top 14.5.
  const int margin = size / 16;
  const double scale = double(size - 2 * margin) / logo.width;  // icon pixels per logo pixel
  const double top = (size - logo.height * scale) / 2;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int sum[3] = {0, 0, 0};
      int opaque = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          // Maps the sample's centre back to logo coordinates; the four offsets within a pixel are
          // 0.125, 0.375, 0.625 and 0.875.
          const double lx = (x - margin + (sx + 0.5) / kSamples) / scale;
          const double ly = (y - top + (sy + 0.5) / kSamples) / scale;
          // Must precede the int casts, which truncate toward zero and would turn -0.5 into column
          // 0.
          if (lx < 0 || ly < 0 || lx >= logo.width || ly >= logo.height) continue;
          const uint8_t index = logo.pixels[int(lx) + int(ly) * logo.width];
          if (index == kTransparentIndex) continue;
          for (int c = 0; c < 3; ++c) sum[c] += logo.palette[index * 3 + c];
          ++opaque;
        }
      }
      // Leaves the pixel fully transparent and keeps the division below from dividing by zero.
      if (opaque == 0) continue;
      uint8_t* pixel = &rgba[(static_cast<size_t>(y) * size + x) * 4];
      // Colour is averaged over the opaque samples alone, so the background does not tint the
      // edges; coverage goes into alpha, where 8 of 16 samples give (2040 + 8) / 16 = 128.
      for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>((sum[c] + opaque / 2) / opaque);
      pixel[3] =
          static_cast<uint8_t>((opaque * 255 + kSamples * kSamples / 2) / (kSamples * kSamples));
    }
  }
  return rgba;
}

bool EncodeRgbaPng(const std::vector<uint8_t>& rgba, int size, std::vector<uint8_t>& png,
                   std::string& error) {
  png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = writer ? png_create_info_struct(writer) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&writer, nullptr);
    error = "libpng could not start a PNG";
    return false;
  }
  png.clear();
  // libpng reports an error by jumping back here, so this must be set before the calls below.
  if (setjmp(png_jmpbuf(writer))) {
    png_destroy_write_struct(&writer, &info);
    error = "libpng failed to encode the icon";
    return false;
  }
  png_set_write_fn(writer, &png, AppendToVector, nullptr);
  png_set_IHDR(writer, info, size, size, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(writer, 9);
  png_write_info(writer, info);
  for (int y = 0; y < size; ++y) {
    png_write_row(writer, const_cast<png_bytep>(&rgba[static_cast<size_t>(y) * size * 4]));
  }
  png_write_end(writer, info);
  png_destroy_write_struct(&writer, &info);
  return true;
}

}  // namespace icongen
