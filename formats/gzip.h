// gzip streams (RFC 1952) through zlib, for the compressed VGM form, .vgz.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <vector>

#include "formats/sample_sink.h"

namespace formats {

// A damaged or over-long gzip stream; what() is one line.
class GzipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether `bytes` begin with the gzip signature 1f 8b.
bool IsGzip(std::span<const uint8_t> bytes);

// A gzip stream inflated as it is read, a block at a time, so that what it holds never has to
// fit in memory. `pull` fills a buffer with the next compressed bytes and returns how many (0
// at the end). Throws GzipError.
class GunzipReader {
 public:
  using Pull = std::function<size_t(std::span<uint8_t>)>;
  // At most `max_size` bytes are inflated; more is an error.
  GunzipReader(Pull pull, size_t max_size);
  ~GunzipReader();
  GunzipReader(const GunzipReader&) = delete;
  GunzipReader& operator=(const GunzipReader&) = delete;

  // Fills `out` with the next uncompressed bytes; fewer (0 at the end) only where the stream
  // ends.
  size_t Read(std::span<uint8_t> out);

 private:
  Pull pull_;
  size_t max_size_;
  size_t produced_ = 0;
  z_stream z_{};
  std::vector<uint8_t> input_;
  bool input_ended_ = false;
  bool ended_ = false;
};

// A gzip stream made as the bytes come, so that they need not be held whole: kept in memory, or
// handed to a sink a block at a time as zlib makes it. However the bytes are cut into pieces,
// the stream is the same (zlib waits for its look-ahead before it decides anything).
class GzipWriter {
 public:
  // zlib's level: 1 fastest, 9 (Z_BEST_COMPRESSION) smallest. With a sink, the compressed bytes
  // go there and Finish returns none.
  explicit GzipWriter(int level, ByteSink sink = nullptr);
  ~GzipWriter();
  GzipWriter(const GzipWriter&) = delete;
  GzipWriter& operator=(const GzipWriter&) = delete;

  void Write(std::span<const uint8_t> bytes);
  // The whole stream (without a sink). Throws GzipError.
  std::vector<uint8_t> Finish();

 private:
  void Deflate(std::span<const uint8_t> bytes, int flush);

  z_stream z_{};
  ByteSink sink_;
  std::vector<uint8_t> out_;
};

// The bytes a gzip stream holds, at most `max_size` of them. Throws GzipError.
std::vector<uint8_t> Gunzip(std::span<const uint8_t> compressed, size_t max_size);

// `bytes` as one gzip stream, best compression.
std::vector<uint8_t> Gzip(std::span<const uint8_t> bytes);

}  // namespace formats
