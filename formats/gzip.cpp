/*
 * Inflates and deflates gzip streams with zlib in steps of 64 KiB. The reader pulls compressed
 * bytes through a callback into a fixed buffer; the writer gathers zlib's output in memory or
 * passes it to a sink. The whole-buffer functions are short wrappers over these two classes. A
 * writer needs its finishing call after the last bytes, since zlib holds data back until then.
 */
#include "formats/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <string>
#include <utility>

namespace formats {

namespace {

// 15 bits of window, plus 16: a gzip header and trailer rather than zlib's own.
constexpr int kGzipWindowBits = 15 + 16;
constexpr size_t kChunk = size_t{1} << 16;

}  // namespace

bool IsGzip(std::span<const uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B;
}

GunzipReader::GunzipReader(Pull pull, size_t max_size)
    : pull_(std::move(pull)), max_size_(max_size), input_(kChunk) {
  if (inflateInit2(&z_, kGzipWindowBits) != Z_OK) throw GzipError("gzip: zlib cannot start");
}

GunzipReader::~GunzipReader() {
  inflateEnd(&z_);
}

size_t GunzipReader::Read(std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size() && !ended_) {
    if (z_.avail_in == 0 && !input_ended_) {
      const size_t got = pull_(input_);
      // An empty pull marks the end for good, so the callback is not asked again. Inflating goes
      // on, because zlib can still hold output once the input is used up.
      input_ended_ = got == 0;
      z_.next_in = input_.data();
      z_.avail_in = static_cast<uInt>(got);
    }
    const size_t room = std::min(out.size() - done, kChunk);
    z_.next_out = out.data() + done;
    z_.avail_out = static_cast<uInt>(room);
    int status = inflate(&z_, Z_NO_FLUSH);
    const size_t made = room - z_.avail_out;
    done += made;
    produced_ += made;
    // The total runs over all calls and is tested after each step, so at most one chunk is
    // inflated past the limit before the throw.
    if (produced_ > max_size_) {
      throw GzipError("gzip: more than " + std::to_string(max_size_ >> 20) +
                      " MiB when uncompressed");
    }
    if (status == Z_STREAM_END) {
      ended_ = true;
    } else if (status == Z_BUF_ERROR && z_.avail_in == 0 && input_ended_) {
      // No progress is an error only when no more input can come; otherwise the loop pulls again.
      throw GzipError("gzip: the compressed data ends too soon");
    } else if (status != Z_OK && status != Z_BUF_ERROR) {
      throw GzipError(status == Z_DATA_ERROR && z_.avail_in == 0 && input_ended_
                          ? "gzip: the compressed data ends too soon"
                          : std::string("gzip: damaged compressed data") +
                                (z_.msg != nullptr ? std::string(" (") + z_.msg + ")" : ""));
    }
  }
  return done;
}

std::vector<uint8_t> Gunzip(std::span<const uint8_t> compressed, size_t max_size) {
  GunzipReader reader(
      [&compressed](std::span<uint8_t> buffer) {
        // The captured span shrinks from the front with each pull; once it is empty, n is 0, which
        // the reader takes as the end.
        const size_t n = std::min(buffer.size(), compressed.size());
        std::copy_n(compressed.begin(), n, buffer.begin());
        compressed = compressed.subspan(n);
        return n;
      },
      max_size);
  std::vector<uint8_t> out;
  for (;;) {
    const size_t done = out.size();
    out.resize(done + kChunk);
    const size_t got = reader.Read(std::span(out).subspan(done));
    out.resize(done + got);
    // A short read means the stream has ended. A stream of exactly 65536 bytes takes a second
    // round, which reads 0.
    if (got < kChunk) return out;
  }
}

GzipWriter::GzipWriter(int level, ByteSink sink) : sink_(std::move(sink)) {
  if (deflateInit2(&z_, level, Z_DEFLATED, kGzipWindowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw GzipError("gzip: zlib cannot start");
  }
}

GzipWriter::~GzipWriter() {
  deflateEnd(&z_);
}

void GzipWriter::Write(std::span<const uint8_t> bytes) {
  Deflate(bytes, Z_NO_FLUSH);
}

std::vector<uint8_t> GzipWriter::Finish() {
  Deflate({}, Z_FINISH);
  return std::move(out_);
}

void GzipWriter::Deflate(std::span<const uint8_t> bytes, int flush) {
  z_.next_in = const_cast<Bytef*>(bytes.data());
  z_.avail_in = static_cast<uInt>(bytes.size());
  for (;;) {
    // In memory the stream grows in place; to a sink each block goes out as it is made.
    const size_t done = sink_ ? 0 : out_.size();
    out_.resize(done + kChunk);
    z_.next_out = out_.data() + done;
    z_.avail_out = static_cast<uInt>(kChunk);
    const int status = deflate(&z_, flush);
    // Cuts off the unused tail: with 100 bytes held and 65000 of the new 65536 left over, 636
    // remain.
    out_.resize(out_.size() - z_.avail_out);
    if (sink_) {
      if (!out_.empty()) sink_(out_);
      out_.clear();
    }
    if (status == Z_STREAM_END) return;
    if (status != Z_OK && status != Z_BUF_ERROR) throw GzipError("gzip: compression failed");
    // Done when the input is taken and, at the end, zlib has nothing more to give.
    if (z_.avail_in == 0 && z_.avail_out != 0 && flush != Z_FINISH) return;
  }
}

std::vector<uint8_t> Gzip(std::span<const uint8_t> bytes) {
  GzipWriter writer(Z_BEST_COMPRESSION);
  writer.Write(bytes);
  return writer.Finish();
}

}  // namespace formats
