#include "formats/indexed_png.h"

#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "formats/safe_output.h"

namespace formats {
namespace {

constexpr int kMaxSide = 65535;
// The largest decoded picture accepted: far above any screen, small enough to allocate.
constexpr uint64_t kMaxPixels = 64ull * 1024 * 1024;
// libdeflate's level 6 and no row filter: the bytes depend only on the image (and libdeflate's
// version). On the intro's refreshes it makes files as small as zlib's level 6 (ffmpeg's PNG
// encoder) in half the time; its higher levels cost several times more for a few per cent.
constexpr int kCompressionLevel = 6;
// IDAT chunks of at most this many bytes each, far below PNG's limit of 2^31 - 1 for any image.
constexpr size_t kIdatChunkBytes = size_t{1} << 20;
constexpr size_t kChunkFrameBytes = 12;                                    // length, type, CRC
constexpr size_t kFixedChunksBytes = 3 * kChunkFrameBytes + 13 + 768 + 9;  // IHDR, PLTE, pHYs

// libpng reports errors through a callback that must not return; it stores the message here and
// jumps back to the setjmp in the calling function. Everything that a jump must not lose lives
// in this object, owned by the caller of the setjmp frame.
struct PngSession {
  std::jmp_buf jump;
  std::string message;
  const std::vector<uint8_t>* input = nullptr;
  size_t read_offset = 0;
};

// The error pointer is the session given when the png struct was created, so it is there before
// the read or write function is set.
PngSession& SessionOf(png_structp png) {
  return *static_cast<PngSession*>(png_get_error_ptr(png));
}

void OnError(png_structp png, png_const_charp message) {
  PngSession& session = SessionOf(png);
  // Copied before the jump, because the text may lie in a stack buffer, as the one DecodeInSession
  // formats does.
  session.message = message != nullptr ? message : "unknown libpng error";
  std::longjmp(session.jump, 1);
}

void OnWarning(png_structp, png_const_charp) {}  // warnings do not change the data read

void OnRead(png_structp png, png_bytep data, size_t length) {
  PngSession& session = *static_cast<PngSession*>(png_get_io_ptr(png));
  const std::vector<uint8_t>& input = *session.input;
  // png_error does not return, so the copy below runs only when length bytes are left. Comparing
  // with the remainder avoids a sum that could overflow.
  if (length > input.size() - session.read_offset) png_error(png, "file ends early");
  std::memcpy(data, input.data() + session.read_offset, length);
  session.read_offset += length;
}

// Returns the reason the image cannot be written, or an empty string when it can. The pixel count
// check is what lets EncodeInSession step through rows without checking bounds.
std::string CheckWritable(const IndexedImage& image) {
  if (image.width < 1 || image.width > kMaxSide || image.height < 1 || image.height > kMaxSide) {
    return "image size " + std::to_string(image.width) + " x " + std::to_string(image.height) +
           " is outside 1..65535";
  }
  // Widened before multiplying: 65535 x 65535 is 4,294,836,225, too large for an int.
  const size_t expected = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  if (image.pixels.size() != expected) {
    return "image has " + std::to_string(image.pixels.size()) + " pixels, expected " +
           std::to_string(expected);
  }
  if (image.aspect && (image.aspect->x == 0 || image.aspect->y == 0)) {
    return "pixel aspect must not be 0";
  }
  return {};
}

void PutBigEndian32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// One chunk: length, type, data and the CRC of type and data.
void PutChunk(std::vector<uint8_t>& png, const char (&type)[5], const uint8_t* data,
              size_t length) {
  PutBigEndian32(png, static_cast<uint32_t>(length));
  const size_t type_at = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data, data + length);
  const uint32_t crc = libdeflate_crc32(0, png.data() + type_at, length + 4);
  PutBigEndian32(png, crc);
}

struct CompressorFree {
  void operator()(libdeflate_compressor* compressor) const {
    libdeflate_free_compressor(compressor);
  }
};

// The rows as PNG's filter stage gives them: each behind its filter type, always 0 (none), which
// for palette indices is the best choice as well as the cheapest (a difference of two indices
// means nothing, and on the intro's pictures every other filter, chosen row by row, compresses
// worse), then deflated into one zlib stream. False when no compressor could be made.
bool CompressRows(const IndexedImage& image, std::vector<uint8_t>& stream) {
  const size_t width = static_cast<size_t>(image.width);
  std::vector<uint8_t> rows;
  rows.reserve((width + 1) * static_cast<size_t>(image.height));
  for (int row = 0; row < image.height; ++row) {
    rows.push_back(0);
    const auto start = image.pixels.begin() + static_cast<ptrdiff_t>(row * width);
    rows.insert(rows.end(), start, start + static_cast<ptrdiff_t>(width));
  }
  const std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
      libdeflate_alloc_compressor(kCompressionLevel));
  if (compressor == nullptr) return false;
  stream.resize(libdeflate_zlib_compress_bound(compressor.get(), rows.size()));
  const size_t length = libdeflate_zlib_compress(compressor.get(), rows.data(), rows.size(),
                                                 stream.data(), stream.size());
  stream.resize(length);  // never 0: the bound always has room
  return length != 0;
}

// Runs libpng's decoder into `image`; the setjmp frame holds no object with a destructor.
bool DecodeInSession(PngSession& session, IndexedImage& image) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &session, OnError, OnWarning);
  if (png == nullptr) {
    session.message = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // The same scheme as in EncodeInSession. The pixel vector lives in the caller's image, so a jump
  // out of the row loop does not lose its memory.
  if (info == nullptr || setjmp(session.jump) != 0) {
    if (session.message.empty()) session.message = "out of memory";
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    return false;
  }
  png_set_read_fn(png, &session, OnRead);
  png_read_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int colour_type = png_get_color_type(png, info);
  const int bit_depth = png_get_bit_depth(png, info);
  // Other palette depths pack several indices into a byte; insisting on 8 bits makes a row exactly
  // width bytes, which the buffer below relies on.
  if (colour_type != PNG_COLOR_TYPE_PALETTE || bit_depth != 8) {
    char text[96];
    std::snprintf(text, sizeof text, "not an indexed 8-bit PNG (colour type %d, bit depth %d)",
                  colour_type, bit_depth);
    png_error(png, text);
  }
  // Tested before the pixels are allocated, since the sizes come from the file. The product is
  // taken in 64 bits; 8192 x 8192 is exactly the limit and passes.
  if (static_cast<uint64_t>(width) * height > kMaxPixels) png_error(png, "image is too large");

  png_colorp colours = nullptr;
  int entries = 0;
  if (png_get_PLTE(png, info, &colours, &entries) == 0) png_error(png, "no palette");

  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  // A PLTE may hold fewer than 256 entries; those it lacks stay black, and palette_entries tells
  // how many were real.
  image.palette.fill(0);
  image.palette_entries = entries;
  for (int i = 0; i < entries && i < 256; ++i) {
    image.palette[3 * i] = colours[i].red;
    image.palette[3 * i + 1] = colours[i].green;
    image.palette[3 * i + 2] = colours[i].blue;
  }
  png_uint_32 res_x = 0;
  png_uint_32 res_y = 0;
  int unit = 0;
  image.aspect.reset();
  if (png_get_pHYs(png, info, &res_x, &res_y, &unit) != 0) {
    image.aspect = PixelAspect{res_x, res_y};
  }

  image.pixels.assign(static_cast<size_t>(width) * height, 0);
  // Gives 7 for an interlaced file and 1 otherwise. It must come before png_read_update_info,
  // which puts the setting into effect.
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 row = 0; row < height; ++row) {
      // Each pass of an interlaced file fills in only its own pixels, so the passes must be given
      // the same row memory again.
      png_read_row(png, image.pixels.data() + static_cast<size_t>(row) * width, nullptr);
    }
  }
  // Reads on to IEND, so a file cut off after its last row is still an error.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

bool EncodeIndexedPng(const IndexedImage& image, std::vector<uint8_t>& png, std::string& error) {
  error = CheckWritable(image);
  if (!error.empty()) return false;
  std::vector<uint8_t> stream;
  if (!CompressRows(image, stream)) {
    error = "PNG encoding failed: out of memory";
    return false;
  }
  std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  bytes.reserve(bytes.size() + kFixedChunksBytes + stream.size() +
                (stream.size() / kIdatChunkBytes + 1) * kChunkFrameBytes);
  std::vector<uint8_t> header;
  PutBigEndian32(header, static_cast<uint32_t>(image.width));
  PutBigEndian32(header, static_cast<uint32_t>(image.height));
  // 8 bits per index, colour type 3 (palette), deflate, filter method 0, not interlaced.
  header.insert(header.end(), {8, 3, 0, 0, 0});
  PutChunk(bytes, "IHDR", header.data(), header.size());
  PutChunk(bytes, "PLTE", image.palette.data(), image.palette.size());
  if (image.aspect) {
    std::vector<uint8_t> phys;
    PutBigEndian32(phys, image.aspect->x);
    PutBigEndian32(phys, image.aspect->y);
    phys.push_back(0);  // unit unknown: only the ratio means anything
    PutChunk(bytes, "pHYs", phys.data(), phys.size());
  }
  for (size_t at = 0; at < stream.size(); at += kIdatChunkBytes) {
    PutChunk(bytes, "IDAT", stream.data() + at, std::min(kIdatChunkBytes, stream.size() - at));
  }
  PutChunk(bytes, "IEND", nullptr, 0);
  png = std::move(bytes);
  return true;
}

bool WriteIndexedPng(const std::string& path, const IndexedImage& image, std::string& error) {
  std::vector<uint8_t> bytes;
  // Encoding finishes before the path is touched, so a malformed image cannot harm an existing
  // file.
  if (!EncodeIndexedPng(image, bytes, error)) return false;
  return WriteFileSafely(path, bytes, error);
}

bool DecodeIndexedPng(const std::vector<uint8_t>& png, IndexedImage& image, std::string& error) {
  // The size test comes first because png_sig_cmp reads 8 bytes.
  if (png.size() < 8 || png_sig_cmp(png.data(), 0, 8) != 0) {
    error = "not a PNG file (bad signature)";
    return false;
  }
  PngSession session;
  session.input = &png;
  IndexedImage decoded;
  if (!DecodeInSession(session, decoded)) {
    error = session.message;
    return false;
  }
  image = std::move(decoded);
  error.clear();
  return true;
}

bool ReadIndexedPng(const std::string& path, IndexedImage& image, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = path + ": cannot open";
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
  if (file.bad()) {
    error = path + ": cannot read";
    return false;
  }
  if (!DecodeIndexedPng(bytes, image, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace formats
