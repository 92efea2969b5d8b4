// Indexed 8-bit PNG files: one palette index per pixel and a 256-entry RGB palette.
//
// The writer makes the same bytes for the same image every time: libdeflate at a fixed level, no
// row filter, and no time, text or gamma chunks. Its chunks are IHDR, PLTE (256 entries), pHYs
// when a pixel aspect is given, IDAT (one per MiB of compressed data) and IEND. The reader takes
// any PNG of colour type 3 (palette) with 8 bits per index and returns its indices and palette as
// they stand in the file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace formats {

// The pHYs chunk's two fields with unit "unknown" (0), written as given: x and y are pixels per
// unit along each axis, and only their ratio means anything. By the PNG standard a pixel is then
// y wide to x high: pixels 5 wide to 6 high (320 x 200 shown at 4:3) are x = 6, y = 5, and
// x = 5, y = 6 describes pixels 6 wide to 5 high.
struct PixelAspect {
  uint32_t x = 1;
  uint32_t y = 1;
  friend bool operator==(const PixelAspect&, const PixelAspect&) = default;
};

// A mode 0x13 pixel as a 4:3 monitor shows it: 5 wide to 6 high.
inline constexpr PixelAspect kMonitorPixelAspect = {6, 5};

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;         // width * height indices, row-major
  std::array<uint8_t, 768> palette{};  // R, G, B of entries 0..255, 8 bits each
  int palette_entries = 256;           // entries that the file's PLTE holds (reader); the
                                       // writer always writes all 256
  std::optional<PixelAspect> aspect;   // pHYs with unit unknown, when present
};

// Encodes the image as PNG bytes. False, with a one-line reason in `error`, when the image is
// malformed (size not 1..65535 x 1..65535, pixel count not width * height, aspect of 0).
bool EncodeIndexedPng(const IndexedImage& image, std::vector<uint8_t>& png, std::string& error);

// Encodes and writes the file in one go. False, with the reason in `error`, when encoding fails
// or the file cannot be written completely.
bool WriteIndexedPng(const std::string& path, const IndexedImage& image, std::string& error);

// Decodes PNG bytes. False, with the reason in `error`, when they are not a complete, valid PNG or
// not indexed with 8 bits per pixel. Entries beyond `palette_entries` are left 0.
bool DecodeIndexedPng(const std::vector<uint8_t>& png, IndexedImage& image, std::string& error);

// Reads and decodes a file; an error names the path.
bool ReadIndexedPng(const std::string& path, IndexedImage& image, std::string& error);

}  // namespace formats
