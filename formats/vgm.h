// VGM files (version 1.51 and later) holding YM3812 register writes.
//
// Reading keeps the commands a YM3812 stream uses: 0x5A register writes, the waits 0x61 nnnn,
// 0x62 (735), 0x63 (882) and 0x7n (n + 1), and 0x66 end of data. Commands for other chips
// with a fixed length (and data blocks, 0x67) are skipped; anything else is an error.
//
// Timing: waits count 44,100 Hz ticks. A write after waits totalling T ticks lands at native
// sample floor(T x clock / (72 x 44,100)), exact integer arithmetic, before that sample is made.
//
// The compressed form, .vgz, is the same image in one gzip stream: read wherever a VGM is read
// (recognised by its first bytes, whatever the name), written when the path ends in ".vgz".
// A GD3 tag (version 1.00, eleven UTF-16 strings) follows the data when there is one; its offset
// is at 0x14.
//
// A file is read as it comes, a block at a time (a .vgz inflated as it is read), and its writes
// are handed on one by one: memory does not grow with the length of the stream or the number of
// its writes (VgmInput). ParseVgm and ReadVgmFile collect them, for files known to be small.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/sample_sink.h"
#include "formats/vgm_layout.h"
#include "platform/opl2/opl2_timing.h"

namespace formats {

constexpr uint32_t kVgmTickRate = 44'100;
// The clock BuildVgm writes into the header: our chip's own.
constexpr uint32_t kYm3812Clock = platform::opl2::kClockHz;
// The clocks a YM3812 stream is read with: the chip was built into machines clocked from 2.5 to
// 4 MHz; the header's field holds up to 2^30 - 1 Hz, which would mean samples no chip makes.
constexpr uint32_t kMinYm3812Clock = 1'000'000;
constexpr uint32_t kMaxYm3812Clock = 5'000'000;

// A malformed, truncated or unsupported VGM file; what() is one line naming the fault.
class VgmError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct VgmWrite {
  uint64_t tick;  // 44,100 Hz ticks since the start
  uint8_t reg;
  uint8_t value;
};

// The GD3 tag's strings, in UTF-8 here; the English ones (the Japanese ones are written empty).
struct Gd3Tag {
  std::string title;   // the track's name
  std::string game;    // what it is from
  std::string system;  // the machine it plays on
  std::string author;
  std::string date;       // release date
  std::string converter;  // who made the VGM file
  std::string notes;

  bool operator==(const Gd3Tag&) const = default;
};

struct VgmStream {
  uint32_t version = 0;       // BCD, 0x151 for 1.51
  uint32_t ym3812_clock = 0;  // Hz, from header offset 0x50
  std::vector<VgmWrite> writes;
  uint64_t total_ticks = 0;   // the sum of all waits
  std::optional<Gd3Tag> tag;  // when the file has a readable one
};

// What one pass over a VGM file finds; its writes went to the caller as they were read.
struct VgmSummary {
  uint32_t version = 0;       // BCD, 0x151 for 1.51
  uint32_t ym3812_clock = 0;  // Hz, from header offset 0x50
  uint64_t total_ticks = 0;   // the sum of all waits
  uint64_t write_count = 0;
  std::optional<Gd3Tag> tag;  // when the file has a readable one
};

using VgmWriteSink = std::function<void(const VgmWrite&)>;

// A VGM file that can be read more than once: a first pass to learn its length, a second to
// render it. A regular file is read again from where it began; standard input that is not a
// regular file (a pipe, a terminal) is read once, up to 1 GiB, into an unlinked file in the
// temporary folder (TMPDIR), read again from there; only where none can be made is it kept in
// memory as a .vgz: as it came when it is one, else compressed as it comes (GzipWriter).
class VgmInput {
 public:
  // Opens `path` ("-": standard input). Throws VgmError, whose what() is the reason alone.
  explicit VgmInput(const std::filesystem::path& path);
  // A file image already in memory, which must outlive the VgmInput.
  explicit VgmInput(std::span<const uint8_t> image);
  ~VgmInput();
  VgmInput(const VgmInput&) = delete;
  VgmInput& operator=(const VgmInput&) = delete;

  // One pass over the whole file: checks it, hands each write to `on_write` (when given) in
  // file order, and returns what it found. Throws VgmError.
  VgmSummary Read(const VgmWriteSink& on_write = nullptr) const;

 private:
  int fd_ = -1;        // a regular file, read with pread from start_
  int64_t start_ = 0;  // where the file began (standard input may be part read)
  bool is_file_ = false;
  std::vector<uint8_t> kept_;  // what came down a pipe
  std::span<const uint8_t> image_;
};

// Parses a whole file image, gzip-compressed or not. Throws VgmError.
VgmStream ParseVgm(std::span<const uint8_t> file);
// Reads and parses a file ("-": standard input). Throws VgmError, whose what() is the reason
// alone ("No such file or directory", "not a VGM file: ..."): the caller names the file.
VgmStream ReadVgmFile(const std::filesystem::path& path);

// Whether a VGM written to `path` is compressed: its name ends in ".vgz" (any case).
bool IsVgzPath(const std::filesystem::path& path);

// Native sample position of a tick count: floor(ticks x clock / (72 x 44,100)).
uint64_t NativeSampleOfTick(uint64_t tick, uint32_t clock);

// A VGM 1.51 image made as its writes come, so that it is never held whole: everything after the
// header (the writes with the waits between them, 0x66, the tag) goes to `data` a block at a time,
// and Finish gives the header, whose fields (the offsets of the end and of the tag, the total
// ticks) are known only then, to put in front of it.
class VgmWriter {
 public:
  // The header's size: the data begins there.
  static constexpr size_t kHeaderBytes = vgm_layout::kHeaderSize151;

  explicit VgmWriter(ByteSink data);

  // Writes must be in tick order.
  void Write(const VgmWrite& write);
  // Waits up to `total_ticks`, ends the data and appends the tag when given; returns the header.
  std::vector<uint8_t> Finish(uint64_t total_ticks, uint32_t clock = kYm3812Clock,
                              const std::optional<Gd3Tag>& tag = std::nullopt);

 private:
  void WaitUntil(uint64_t tick);
  void Put(uint8_t byte) {
    block_.push_back(byte);
    if (block_.size() == kBlockBytes) Flush();
  }
  void Flush();

  static constexpr size_t kBlockBytes = 65'536;
  ByteSink data_;
  std::vector<uint8_t> block_;
  uint64_t tick_ = 0;
  uint64_t data_bytes_ = 0;  // handed to `data_` so far
};

// Builds a VGM 1.51 image: YM3812 clock at 0x50, total samples at 0x18, the writes with the
// waits between them, 0x66, and the tag when given. Writes must be in tick order.
std::vector<uint8_t> BuildVgm(std::span<const VgmWrite> writes, uint64_t total_ticks,
                              uint32_t clock = kYm3812Clock,
                              const std::optional<Gd3Tag>& tag = std::nullopt);

// The image as it goes to `path`: gzip-compressed for a ".vgz" name, else as it is.
std::vector<uint8_t> VgmFileBytes(const std::filesystem::path& path,
                                  std::span<const uint8_t> image);

}  // namespace formats
