/*
 * Packs and unpacks whole gzip streams in memory with zlib. Unpacking grows its output step by
 * step up to the caller's limit, while packing sizes its buffer once and finishes in a single
 * call. Both report failure as GzipError, after giving back zlib's state where it was set up.
 */
#include "formats/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <string>

namespace formats {

namespace {

// 15 bits of window, plus 16: a gzip header and trailer rather than zlib's own.
constexpr int kGzipWindowBits = 15 + 16;
constexpr size_t kChunk = size_t{1} << 16;

}  // namespace

bool IsGzip(std::span<const uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B;
}

std::vector<uint8_t> Gunzip(std::span<const uint8_t> compressed, size_t max_size) {
  z_stream z{};
  if (inflateInit2(&z, kGzipWindowBits) != Z_OK) throw GzipError("gzip: zlib cannot start");
  z.next_in = const_cast<Bytef*>(compressed.data());
  z.avail_in = static_cast<uInt>(compressed.size());
  std::vector<uint8_t> out;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    // Tested before the buffer grows, and the growth below is capped too, so a small stream that
    // expands hugely cannot take more than max_size.
    if (out.size() >= max_size) {
      inflateEnd(&z);
      throw GzipError("gzip: more than " + std::to_string(max_size >> 20) +
                      " MiB when uncompressed");
    }
    const size_t done = out.size();
    out.resize(std::min(done + kChunk, max_size));
    z.next_out = out.data() + done;
    z.avail_out = static_cast<uInt>(out.size() - done);
    status = inflate(&z, Z_NO_FLUSH);
    // Drops the part inflate left unfilled, so that out.size() is the count of real bytes and the
    // next turn appends right there.
    out.resize(out.size() - z.avail_out);
    if (status == Z_BUF_ERROR && z.avail_in == 0) status = Z_DATA_ERROR;  // cut short
    if (status != Z_OK && status != Z_STREAM_END) {
      inflateEnd(&z);
      throw GzipError(status == Z_DATA_ERROR && z.avail_in == 0
                          ? "gzip: the compressed data ends too soon"
                          : std::string("gzip: damaged compressed data") +
                                (z.msg != nullptr ? std::string(" (") + z.msg + ")" : ""));
    }
  }
  inflateEnd(&z);
  return out;
}

std::vector<uint8_t> Gzip(std::span<const uint8_t> bytes) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 9, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw GzipError("gzip: zlib cannot start");
  }
  // deflateBound gives the worst case for this input, so one call with Z_FINISH has room to
  // complete; a status other than Z_STREAM_END is therefore a failure.
  std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(bytes.size())));
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (status != Z_STREAM_END) throw GzipError("gzip: compression failed");
  return out;
}

}  // namespace formats
