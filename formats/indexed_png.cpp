/*
 * Converts between IndexedImage and PNG bytes in memory, with thin wrappers that read or write a
 * file. Each direction makes a PngSession on the public function's stack and passes it to an inner
 * function that runs libpng; the callbacks reach the session through libpng's pointers. A libpng
 * error stores its message in the session and jumps back to the inner function, which frees
 * libpng's structures and returns false. Results are built in locals and moved to the caller at
 * the end, so a failed encode or decode leaves the caller's bytes or image as they were.
 */
#include "formats/indexed_png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "formats/safe_output.h"

namespace formats {
namespace {

// Bounds the sides the writer accepts; the reader is bounded by the pixel count instead.
constexpr int kMaxSide = 65535;
// The largest decoded picture accepted: far above any screen, small enough to allocate.
constexpr uint64_t kMaxPixels = 64ull * 1024 * 1024;
// zlib level 9 and no row filter: the bytes depend only on the image (and zlib).
constexpr int kCompressionLevel = 9;

// libpng reports errors through a callback that must not return; it stores the message here and
// jumps back to the setjmp in the calling function. Everything that a jump must not lose lives
// in this object, owned by the caller of the setjmp frame.
struct PngSession {
  std::jmp_buf jump;
  std::string message;
  // Set for decoding, as output is for encoding; both vectors belong to the caller and must
  // outlive the session.
  const std::vector<uint8_t>* input = nullptr;
  // Bytes already handed to libpng. It never passes input->size(), so the subtraction in OnRead
  // cannot wrap.
  size_t read_offset = 0;
  std::vector<uint8_t>* output = nullptr;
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

void OnWrite(png_structp png, png_bytep data, size_t length) {
  PngSession& session = *static_cast<PngSession*>(png_get_io_ptr(png));
  session.output->insert(session.output->end(), data, data + length);
}

// OnWrite appends straight to the vector, so there is nothing held back to flush.
void OnFlush(png_structp) {}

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

// Runs libpng's encoder; the setjmp frame holds no object with a destructor.
bool EncodeInSession(PngSession& session, const IndexedImage& image) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &session, OnError, OnWarning);
  if (png == nullptr) {
    session.message = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // setjmp gives 0 when first called and 1 when OnError jumps back, so later errors all end in
  // this branch. png and info are set before it and stay unchanged until they are destroyed; a
  // local changed after setjmp would have no dependable value here. A failed info struct leaves no
  // message, hence the default.
  if (info == nullptr || setjmp(session.jump) != 0) {
    if (session.message.empty()) session.message = "out of memory";
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, &session, OnWrite, OnFlush);
  png_set_compression_level(png, kCompressionLevel);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  // All 256 entries are written whatever palette_entries says; entry 2, for example, comes from
  // palette bytes 6, 7 and 8.
  png_color colours[256];
  for (int i = 0; i < 256; ++i) {
    colours[i].red = image.palette[3 * i];
    colours[i].green = image.palette[3 * i + 1];
    colours[i].blue = image.palette[3 * i + 2];
  }
  png_set_PLTE(png, info, colours, 256);
  if (image.aspect) {
    png_set_pHYs(png, info, image.aspect->x, image.aspect->y, PNG_RESOLUTION_UNKNOWN);
  }
  // Writes the chunks before the pixels, so the header, palette and aspect must be set by now.
  png_write_info(png, info);
  for (int row = 0; row < image.height; ++row) {
    png_write_row(png, image.pixels.data() + static_cast<size_t>(row) * image.width);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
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
  PngSession session;
  std::vector<uint8_t> bytes;
  session.output = &bytes;
  if (!EncodeInSession(session, image)) {
    error = "PNG encoding failed: " + session.message;
    return false;
  }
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
