// Reading VGM files as they come: a block of bytes at a time, each write handed on as it is read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>

#include "formats/code_page_437.h"
#include "formats/gzip.h"
#include "formats/unlinked_file.h"
#include "formats/vgm.h"
#include "formats/vgm_layout.h"

namespace formats {
namespace {

using vgm_layout::kGd3Magic;
using vgm_layout::kGd3Strings;
using vgm_layout::kVgmMagic;

// A file (or what a .vgz holds) larger than this is refused rather than read: twelve hours of a
// busy YM3812 stream fill well under a tenth of it.
constexpr size_t kMaxFileBytes = size_t{1} << 30;
// A GD3 tag is a few hundred bytes; one claiming more than this is not read.
constexpr size_t kMaxTagBytes = size_t{1} << 20;
// The header fields read, up to 0x100 (the longest header, version 1.71).
constexpr size_t kHeaderBytes = 0x100;
constexpr size_t kBlockBytes = size_t{1} << 16;
// How a piped VGM is kept between its passes: fast, and small where it matters (one write
// repeated ten million times keeps under half a percent of its 30 MB).
constexpr int kFastCompression = 1;

std::string Hex(uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

uint32_t Read32(std::span<const uint8_t> bytes, size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
         (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

std::string Reason(int error_number) {
  return std::generic_category().message(error_number);
}

// Length in bytes (command byte included) of another chip's command that is skipped, or 0.
size_t SkippedCommandLength(uint8_t command) {
  if (command >= 0x30 && command <= 0x3F) return 2;
  if (command == 0x4F || command == 0x50) return 2;
  if (command >= 0x40 && command <= 0x5F) return 3;  // 0x5A is handled before
  if (command >= 0xA0 && command <= 0xBF) return 3;  // includes 0xAA, a second YM3812
  if (command >= 0xC0 && command <= 0xDF) return 4;
  if (command >= 0xE0) return 5;
  return 0;
}

// The bytes of a file image from its start, in order: Read fills `out` and gives fewer only at
// the end. Throws VgmError.
using ByteSource = std::function<size_t(std::span<uint8_t>)>;

// Reads `source` until `out` is full or the source ends.
size_t ReadFully(const ByteSource& source, std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    const size_t got = source(out.subspan(done));
    if (got == 0) break;
    done += got;
  }
  return done;
}

// Forward reading over a source, a block at a time, with the offset of every byte.
class Cursor {
 public:
  explicit Cursor(ByteSource source) : source_(std::move(source)), block_(kBlockBytes) {}

  uint64_t position() const { return base_ + begin_; }
  // What is read but not yet taken: the whole header right after the start.
  std::span<const uint8_t> buffered() const {
    return std::span<const uint8_t>(block_).subspan(begin_, end_ - begin_);
  }
  // Whether there is a byte at the position.
  bool More() {
    if (begin_ < end_) return true;
    if (ended_) return false;
    base_ += end_;
    begin_ = 0;
    end_ = ReadFully(source_, block_);
    ended_ = end_ < block_.size();
    return end_ > 0;
  }
  uint8_t Peek() const { return block_[begin_]; }
  // Takes `count` bytes into `out`; false when the data ends first.
  bool Take(std::span<uint8_t> out) {
    for (uint8_t& byte : out) {
      if (!More()) return false;
      byte = block_[begin_++];
    }
    return true;
  }
  bool Skip(uint64_t count) {
    while (count > 0) {
      if (!More()) return false;
      const size_t step = static_cast<size_t>(std::min<uint64_t>(count, end_ - begin_));
      begin_ += step;
      count -= step;
    }
    return true;
  }

 private:
  ByteSource source_;
  std::vector<uint8_t> block_;
  uint64_t base_ = 0;  // the offset of block_[0]
  size_t begin_ = 0;
  size_t end_ = 0;
  bool ended_ = false;
};

// The tag's strings: eleven, each ended by a 0 code unit. Empty when they are cut short.
std::optional<Gd3Tag> ParseGd3Strings(std::span<const uint8_t> data) {
  std::string strings[kGd3Strings];
  size_t at = 0;
  for (std::string& text : strings) {
    for (;;) {
      if (at + 2 > data.size()) return std::nullopt;
      char32_t code = data[at] | (data[at + 1] << 8);
      at += 2;
      if (code == 0) break;
      if (code >= 0xD800 && code < 0xDC00 && at + 2 <= data.size()) {
        const char32_t low = data[at] | (data[at + 1] << 8);
        if (low >= 0xDC00 && low < 0xE000) {
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          at += 2;
        }
      }
      AppendUtf8(code, text);
    }
  }
  // English, Japanese: title, game, system, author; then date, converter, notes.
  return Gd3Tag{strings[0], strings[2], strings[4], strings[6],
                strings[8], strings[9], strings[10]};
}

// The tag at offset `at` (its "Gd3 " signature), read from the cursor when it lies ahead of it,
// or from the header bytes when it lies inside them.
std::optional<Gd3Tag> ReadGd3(Cursor& cursor, std::span<const uint8_t> header, uint64_t at) {
  std::vector<uint8_t> bytes;
  if (at >= cursor.position()) {
    uint8_t head[12];
    if (!cursor.Skip(at - cursor.position()) || !cursor.Take(head)) return std::nullopt;
    if (Read32(head, 0) != kGd3Magic) return std::nullopt;
    const size_t length = Read32(head, 8);
    if (length > kMaxTagBytes) return std::nullopt;
    // Grown as the bytes arrive, not by what the length field claims.
    while (bytes.size() < length) {
      const size_t done = bytes.size();
      bytes.resize(std::min(length, done + kBlockBytes));
      if (!cursor.Take(std::span(bytes).subspan(done))) return std::nullopt;
    }
  } else {
    if (at + 12 > header.size() || Read32(header, at) != kGd3Magic) return std::nullopt;
    const size_t length = Read32(header, at + 8);
    if (length > header.size() - (at + 12)) return std::nullopt;
    bytes.assign(header.begin() + at + 12, header.begin() + at + 12 + length);
  }
  return ParseGd3Strings(bytes);
}

// The raw bytes of the input, compressed or not: a span in memory.
ByteSource MemorySource(std::span<const uint8_t> image) {
  return [image](std::span<uint8_t> out) mutable {
    const size_t n = std::min(out.size(), image.size());
    std::copy_n(image.begin(), n, out.begin());
    image = image.subspan(n);
    return n;
  };
}

// The raw bytes of a regular file from `start`, read with pread so that each pass stands alone.
ByteSource FileSource(int fd, int64_t start) {
  return [fd, at = start, read = size_t{0}](std::span<uint8_t> out) mutable -> size_t {
    for (;;) {
      const ssize_t got = ::pread(fd, out.data(), out.size(), at);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw VgmError(Reason(errno));
      at += got;
      read += static_cast<size_t>(got);
      if (read > kMaxFileBytes) throw VgmError(Reason(EFBIG));
      return static_cast<size_t>(got);
    }
  };
}

// The bytes of the image itself: a .vgz (told by its first bytes) inflated as it is read.
ByteSource ImageSource(ByteSource raw) {
  auto first = std::make_shared<std::vector<uint8_t>>(2);
  first->resize(ReadFully(raw, *first));
  ByteSource replayed = [first, raw = std::move(raw),
                         given = size_t{0}](std::span<uint8_t> out) mutable -> size_t {
    if (given < first->size()) {
      const size_t n = std::min(out.size(), first->size() - given);
      std::copy_n(first->begin() + given, n, out.begin());
      given += n;
      return n;
    }
    return raw(out);
  };
  if (!IsGzip(*first)) return replayed;
  auto reader = std::make_shared<GunzipReader>(std::move(replayed), kMaxFileBytes);
  return [reader](std::span<uint8_t> out) -> size_t {
    try {
      return reader->Read(out);
    } catch (const GzipError& e) {
      throw VgmError(std::string("not a readable .vgz: ") + e.what());
    }
  };
}

VgmSummary ReadCommands(Cursor& cursor, bool from_file, const VgmWriteSink& on_write) {
  if (!cursor.More() && from_file) throw VgmError("not a VGM file: it is empty");
  const std::span<const uint8_t> buffered = cursor.buffered();
  const std::vector<uint8_t> header(buffered.begin(),
                                    buffered.begin() + std::min(buffered.size(), kHeaderBytes));
  if (header.size() < 0x40) throw VgmError("not a VGM file: shorter than its header");
  if (Read32(header, 0) != kVgmMagic) throw VgmError("not a VGM file: no \"Vgm \" signature");
  VgmSummary summary;
  summary.version = Read32(header, 0x08);
  if (summary.version < 0x151) {
    throw VgmError("VGM version " + Hex(summary.version, 3) + " too old: 1.51 or later needed");
  }
  if (header.size() < 0x54) throw VgmError("truncated VGM header: no YM3812 clock");
  // Bit 30 marks a second chip (its writes are skipped), bit 31 is reserved.
  summary.ym3812_clock = Read32(header, 0x50) & 0x3FFFFFFF;
  if (summary.ym3812_clock == 0) throw VgmError("VGM has no YM3812 (clock at 0x50 is 0)");
  if (summary.ym3812_clock < kMinYm3812Clock || summary.ym3812_clock > kMaxYm3812Clock) {
    throw VgmError("VGM's YM3812 clock of " + std::to_string(summary.ym3812_clock) +
                   " Hz is outside what a YM3812 runs at (" + std::to_string(kMinYm3812Clock) +
                   " to " + std::to_string(kMaxYm3812Clock) + " Hz)");
  }

  const uint32_t relative_data = Read32(header, 0x34);
  const uint64_t data = relative_data == 0 ? 0x40 : 0x34 + uint64_t{relative_data};
  if (!cursor.Skip(data) || !cursor.More()) {
    throw VgmError("truncated VGM: data offset " + Hex(data, 4) + " is past the end of the file");
  }
  // The end-of-file field bounds the data when it is sane; a file cut short is still read up
  // to its real end, where the missing 0x66 is reported.
  const uint64_t eof_field = uint64_t{Read32(header, 0x04)} + 4;
  const uint64_t end = eof_field > data ? eof_field : UINT64_MAX;

  uint64_t tick = 0;
  uint8_t args[6];
  auto truncated = [](uint64_t at, uint8_t command) {
    return VgmError("truncated VGM: command " + Hex(command, 2) + " at offset " + Hex(at, 4) +
                    " runs past the end of the data");
  };
  // The `count` bytes after the command byte at `at`, within the data.
  auto take = [&](uint64_t at, uint8_t command, size_t count) {
    if (at + 1 + count > end || !cursor.Take(std::span(args, count))) throw truncated(at, command);
  };
  for (;;) {
    const uint64_t at = cursor.position();
    if (at >= end || !cursor.More()) {
      throw VgmError("truncated VGM: data ends without the 0x66 end command");
    }
    const uint8_t command = cursor.Peek();
    cursor.Skip(1);
    if (command == 0x66) break;
    if (command == 0x5A) {
      take(at, command, 2);
      ++summary.write_count;
      if (on_write) on_write({tick, args[0], args[1]});
    } else if (command == 0x61) {
      take(at, command, 2);
      tick += args[0] | (args[1] << 8);
    } else if (command == 0x62) {
      tick += 735;
    } else if (command == 0x63) {
      tick += 882;
    } else if ((command & 0xF0) == 0x70) {
      tick += (command & 0x0F) + 1;
    } else if ((command & 0xF0) == 0x80) {
      tick += command & 0x0F;  // another chip's sample write, then a short wait
    } else if (command == 0x67) {
      take(at, command, 6);
      const uint64_t size = Read32(args, 2) & 0x7FFFFFFF;
      if (at + 7 + size > end || !cursor.Skip(size)) throw truncated(at, command);
    } else if (const size_t length = SkippedCommandLength(command); length != 0) {
      take(at, command, length - 1);
    } else {
      throw VgmError("unsupported VGM command " + Hex(command, 2) + " at offset " + Hex(at, 4));
    }
  }
  summary.total_ticks = tick;
  if (const uint32_t relative_tag = Read32(header, 0x14); relative_tag != 0) {
    summary.tag = ReadGd3(cursor, header, 0x14 + uint64_t{relative_tag});
  }
  return summary;
}

}  // namespace

namespace {

// Copies `from` to its end into `to`, at most kMaxFileBytes; 0 or the errno of the failure.
int Spill(int from, int to) {
  std::vector<uint8_t> block(kBlockBytes);
  size_t total = 0;
  for (;;) {
    const ssize_t got = ::read(from, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    total += static_cast<size_t>(got);
    if (total > kMaxFileBytes) return EFBIG;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(to, block.data() + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return put < 0 ? errno : EIO;
      done += put;
    }
  }
}

}  // namespace

VgmInput::VgmInput(const std::filesystem::path& path) : is_file_(true) {
  const bool from_stdin = path == "-";
  const int fd = from_stdin ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw VgmError(Reason(errno));
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    if (start >= 0) {
      fd_ = fd;
      start_ = start;
      return;
    }
  }
  // A pipe (or a folder, whose read gives the reason): read to the end, once, into an unlinked
  // file in the temporary folder, then read from there as a file is, so that memory stays that of
  // a small stream whatever comes down the pipe.
  std::error_code no_folder;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(no_folder);
  if (const int spill = no_folder ? -1 : OpenUnlinkedFile(folder, "vgm-input"); spill >= 0) {
    const int failure = Spill(fd, spill);
    if (!from_stdin) ::close(fd);
    if (failure != 0) {
      ::close(spill);
      throw VgmError(Reason(failure));
    }
    fd_ = spill;
    start_ = 0;
    return;
  }
  // Where no such file can be made: kept in memory as a .vgz, one that came compressed as it
  // came, any other compressed here as it comes, so that what is kept is the size of the
  // compressed stream, not of its writes.
  std::vector<uint8_t> block(kBlockBytes);
  std::vector<uint8_t> first;  // until it shows whether the input is a .vgz
  std::optional<GzipWriter> packer;
  size_t total = 0;
  int failure = 0;
  auto keep = [&](std::span<const uint8_t> bytes) {
    if (packer) {
      packer->Write(bytes);
    } else {
      kept_.insert(kept_.end(), bytes.begin(), bytes.end());
    }
  };
  for (;;) {
    const ssize_t got = ::read(fd, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failure = errno;
    if (got <= 0) break;
    total += static_cast<size_t>(got);
    if (total > kMaxFileBytes) {
      failure = EFBIG;
      break;
    }
    const std::span<const uint8_t> bytes = std::span(block).first(static_cast<size_t>(got));
    if (total - bytes.size() < 2) {
      first.insert(first.end(), bytes.begin(), bytes.end());
      if (first.size() < 2) continue;
      if (!IsGzip(first)) packer.emplace(kFastCompression);
      keep(first);
    } else {
      keep(bytes);
    }
  }
  if (!from_stdin) ::close(fd);
  if (failure != 0) throw VgmError(Reason(failure));
  if (first.size() == 1) kept_ = first;  // one byte: no VGM, whose reader says so
  if (packer) kept_ = packer->Finish();
  image_ = kept_;
}

VgmInput::VgmInput(std::span<const uint8_t> image) : image_(image) {}

VgmInput::~VgmInput() {
  if (fd_ > STDIN_FILENO) ::close(fd_);
}

VgmSummary VgmInput::Read(const VgmWriteSink& on_write) const {
  Cursor cursor(ImageSource(fd_ >= 0 ? FileSource(fd_, start_) : MemorySource(image_)));
  return ReadCommands(cursor, is_file_, on_write);
}

namespace {

// Every write of one pass, collected.
VgmStream Collect(const VgmInput& input) {
  VgmStream stream;
  const VgmSummary summary =
      input.Read([&stream](const VgmWrite& w) { stream.writes.push_back(w); });
  stream.version = summary.version;
  stream.ym3812_clock = summary.ym3812_clock;
  stream.total_ticks = summary.total_ticks;
  stream.tag = summary.tag;
  return stream;
}

}  // namespace

VgmStream ParseVgm(std::span<const uint8_t> file) {
  return Collect(VgmInput(file));
}

VgmStream ReadVgmFile(const std::filesystem::path& path) {
  return Collect(VgmInput(path));
}

}  // namespace formats
