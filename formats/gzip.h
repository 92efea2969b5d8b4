// gzip streams (RFC 1952) through zlib, for the compressed VGM form, .vgz.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace formats {

// A damaged or over-long gzip stream; what() is one line.
class GzipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether `bytes` begin with the gzip signature 1f 8b.
bool IsGzip(std::span<const uint8_t> bytes);

// The bytes a gzip stream holds, at most `max_size` of them. Throws GzipError.
std::vector<uint8_t> Gunzip(std::span<const uint8_t> compressed, size_t max_size);

// `bytes` as one gzip stream, best compression.
std::vector<uint8_t> Gzip(std::span<const uint8_t> bytes);

}  // namespace formats
