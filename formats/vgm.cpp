/*
 * Reads and builds VGM files for one YM3812. ReadVgmFile gathers the bytes and ParseVgm unpacks
 * them if gzipped, checks the header, then walks the commands, adding up waits so that each
 * register write gets an absolute tick. BuildVgm goes the other way, turning the gaps between
 * ticks back into wait commands, and VgmFileBytes compresses the result when the path asks for it.
 * The optional Gd3 tag is held as UTF-8 in memory and as UTF-16 in the file. Damage to the header
 * or commands throws VgmError, while a damaged tag is just left out.
 */
#include "formats/vgm.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "formats/code_page_437.h"
#include "formats/gzip.h"

namespace formats {
namespace {

// Signatures are compared as little-endian numbers, so the first character is the lowest byte: 56
// 67 6D 20 reads as 0x206D6756.
constexpr uint32_t kVgmMagic = 0x206D6756;  // "Vgm "
constexpr uint32_t kGd3Magic = 0x20336447;  // "Gd3 "
constexpr uint32_t kGd3Version = 0x100;
// Four fields in an English and a Japanese form, then three single ones: 4 x 2 + 3.
constexpr int kGd3Strings = 11;
constexpr uint32_t kHeaderSize151 = 0x80;
// A file (or what a .vgz holds) larger than this is refused rather than read into memory: twelve
// hours of a busy YM3812 stream fill well under a tenth of it.
constexpr size_t kMaxFileBytes = size_t{1} << 30;

std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// Little-endian. The caller must have checked that four bytes exist at this offset. The top byte
// is made unsigned first, as shifting it by 24 could reach the sign bit of an int.
uint32_t Read32(std::span<const uint8_t> file, size_t at) {
  return file[at] | (file[at + 1] << 8) | (file[at + 2] << 16) |
         (static_cast<uint32_t>(file[at + 3]) << 24);
}

// Overwrites bytes and does not grow the vector, so out must already reach at + 4.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Length in bytes (command byte included) of another chip's command that is skipped, or 0.
size_t SkippedCommandLength(uint8_t command) {
  if (command >= 0x30 && command <= 0x3F) return 2;
  // Must stand before the 0x40..0x5F range below, which would give these two a length of 3 and put
  // the walk out of step.
  if (command == 0x4F || command == 0x50) return 2;
  if (command >= 0x40 && command <= 0x5F) return 3;  // 0x5A is handled before
  if (command >= 0xA0 && command <= 0xBF) return 3;  // includes 0xAA, a second YM3812
  if (command >= 0xC0 && command <= 0xDF) return 4;
  if (command >= 0xE0) return 5;
  return 0;
}

}  // namespace

// Multiplies before dividing, so that one rounding down is all that is lost and errors do not add
// up along the stream. At a clock of 3,579,545, tick 44,100 gives 3,579,545 / 72 = 49,715.9, hence
// sample 49,715.
uint64_t NativeSampleOfTick(uint64_t tick, uint32_t clock) {
  // ticks x clock stays below 2^64 for any stream shorter than about 160 years.
  return tick * clock / (uint64_t{platform::opl2::kClocksPerSample} * kVgmTickRate);
}

namespace {

// UTF-8 to UTF-16 code units; a byte that starts no valid sequence stands for U+FFFD.
std::u16string Utf16FromUtf8(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const auto byte = [&](size_t at) { return static_cast<uint8_t>(text[at]); };
    const uint8_t lead = byte(i);
    // The leading bits give the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is 14, so three. A
    // continuation byte such as 0x82 matches none and gets 0.
    int length = lead < 0x80         ? 1
                 : (lead >> 5) == 6  ? 2
                 : (lead >> 4) == 14 ? 3
                 : (lead >> 3) == 30 ? 4
                                     : 0;
    char32_t code = length == 1   ? lead
                    : length == 2 ? lead & 0x1F
                    : length == 3 ? lead & 0x0F
                                  : lead & 0x07;
    for (int k = 1; k < length; ++k) {
      if (i + k >= text.size() || (byte(i + k) & 0xC0) != 0x80) {
        length = 0;
        break;
      }
      code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Only the lead byte is given up and the next is examined afresh, so good text after a broken
    // sequence survives: E2 82 41 becomes U+FFFD, U+FFFD, "A".
    if (length == 0) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    i += length;
    // Beyond 16 bits a surrogate pair is needed. U+1F600 less 0x10000 is 0xF600; its upper bits,
    // 0x3D, give 0xD83D and its low ten, 0x200, give 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
  }
  return out;
}

// The tag's strings from `at` on: eleven, each ended by a 0 code unit. Empty when it is cut short.
std::optional<Gd3Tag> ParseGd3Strings(std::span<const uint8_t> data) {
  std::string strings[kGd3Strings];
  size_t at = 0;
  for (std::string& text : strings) {
    for (;;) {
      // One missing terminator drops the whole tag, not just the strings after it.
      if (at + 2 > data.size()) return std::nullopt;
      char32_t code = data[at] | (data[at + 1] << 8);
      at += 2;
      if (code == 0) break;
      if (code >= 0xD800 && code < 0xDC00 && at + 2 <= data.size()) {
        const char32_t low = data[at] | (data[at + 1] << 8);
        // The second unit is consumed only when it completes the pair; otherwise it is read next
        // as a character of its own.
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

// Finds the tag through the offset at 0x14, which counts from that field itself; 0 means no tag.
// Each failed check returns no tag instead of throwing, so the music stays usable.
std::optional<Gd3Tag> ParseGd3(std::span<const uint8_t> file) {
  if (file.size() < 0x18) return std::nullopt;
  const uint32_t relative = Read32(file, 0x14);
  if (relative == 0) return std::nullopt;
  const size_t at = 0x14 + size_t{relative};
  if (at + 12 > file.size() || Read32(file, at) != kGd3Magic) return std::nullopt;
  const size_t length = Read32(file, at + 8);
  // Cannot wrap, as the check above has shown that the 12 bytes of tag header lie within the file.
  if (length > file.size() - (at + 12)) return std::nullopt;
  return ParseGd3Strings(file.subspan(at + 12, length));
}

// Appends a 12-byte header (signature, version, length) and the eleven strings in the order
// ParseGd3Strings expects. The strings are built first because the header holds their size in
// bytes, which leaves out the header itself.
void AppendGd3(const Gd3Tag& tag, std::vector<uint8_t>& out) {
  const std::string* english[] = {&tag.title, &tag.game, &tag.system, &tag.author};
  std::vector<uint8_t> strings;
  auto put = [&](const std::string& text) {
    for (const char16_t unit : Utf16FromUtf8(text)) {
      strings.push_back(static_cast<uint8_t>(unit));
      strings.push_back(static_cast<uint8_t>(unit >> 8));
    }
    strings.push_back(0);
    strings.push_back(0);
  };
  for (const std::string* text : english) {
    put(*text);
    put("");  // the Japanese name
  }
  put(tag.date);
  put(tag.converter);
  put(tag.notes);
  const size_t at = out.size();
  out.resize(at + 12);
  Put32(out, at, kGd3Magic);
  Put32(out, at + 4, kGd3Version);
  Put32(out, at + 8, static_cast<uint32_t>(strings.size()));
  out.insert(out.end(), strings.begin(), strings.end());
}

std::string Reason(int error_number) {
  return std::generic_category().message(error_number);
}

}  // namespace

VgmStream ParseVgm(std::span<const uint8_t> packed) {
  std::vector<uint8_t> unpacked;
  if (IsGzip(packed)) {
    try {
      unpacked = Gunzip(packed, kMaxFileBytes);
    } catch (const GzipError& e) {
      throw VgmError(std::string("not a readable .vgz: ") + e.what());
    }
    // The span now points into unpacked, which is declared outside this block so that the bytes
    // last until parsing ends.
    packed = unpacked;
  }
  const std::span<const uint8_t> file = packed;
  if (file.size() < 0x40) throw VgmError("not a VGM file: shorter than its header");
  if (Read32(file, 0) != kVgmMagic) throw VgmError("not a VGM file: no \"Vgm \" signature");
  VgmStream stream;
  stream.version = Read32(file, 0x08);
  // The version has one decimal digit per hex digit, so 1.51 is 0x151 and a plain comparison keeps
  // the order.
  if (stream.version < 0x151) {
    throw VgmError("VGM version " + Hex(stream.version, 3) + " too old: 1.51 or later needed");
  }
  if (file.size() < 0x54) throw VgmError("truncated VGM header: no YM3812 clock");
  // Bit 30 marks a second chip (its writes are skipped), bit 31 is reserved.
  stream.ym3812_clock = Read32(file, 0x50) & 0x3FFFFFFF;
  if (stream.ym3812_clock == 0) throw VgmError("VGM has no YM3812 (clock at 0x50 is 0)");

  const uint32_t relative_data = Read32(file, 0x34);
  // The offset counts from its own field at 0x34: 0x4C means data at 0x80, as BuildVgm writes it.
  // With 0 the data starts at 0x40.
  const size_t data = relative_data == 0 ? 0x40 : 0x34 + size_t{relative_data};
  if (data >= file.size())
    throw VgmError("truncated VGM: data offset " + Hex(data, 4) + " is past the end of the file");
  // The end-of-file field bounds the data when it is sane; a file cut short is still read up
  // to its real end, where the missing 0x66 is reported.
  const size_t eof_field = size_t{Read32(file, 0x04)} + 4;
  const size_t end = (eof_field > data && eof_field <= file.size()) ? eof_field : file.size();

  size_t at = data;
  uint64_t tick = 0;
  // Called before a command's operands are read or skipped. The loop has already checked that at
  // is below end, so the command byte can be quoted in the message.
  auto need = [&](size_t bytes) {
    if (at + bytes > end) {
      throw VgmError("truncated VGM: command " + Hex(file[at], 2) + " at offset " +
                     Hex(static_cast<uint32_t>(at), 4) + " runs past the end of the data");
    }
  };
  while (true) {
    if (at >= end) throw VgmError("truncated VGM: data ends without the 0x66 end command");
    const uint8_t command = file[at];
    if (command == 0x66) break;
    if (command == 0x5A) {
      need(3);
      // A write takes no time: several in a row share a tick and keep their order in the file.
      stream.writes.push_back({tick, file[at + 1], file[at + 2]});
      at += 3;
    } else if (command == 0x61) {
      need(3);
      tick += file[at + 1] | (file[at + 2] << 8);
      at += 3;
    } else if (command == 0x62) {
      // 735 ticks are 1/60 second at 44,100 a second; the 882 below are 1/50.
      tick += 735;
      ++at;
    } else if (command == 0x63) {
      tick += 882;
      ++at;
    } else if ((command & 0xF0) == 0x70) {
      // The low four bits hold the wait less one: 0x70 waits 1 tick, 0x7F waits 16.
      tick += (command & 0x0F) + 1;
      ++at;
    } else if ((command & 0xF0) == 0x80) {
      tick += command & 0x0F;  // another chip's sample write, then a short wait
      ++at;
    } else if (command == 0x67) {
      // The first check makes the size field readable, the second covers the block it announces.
      // The size is four bytes from the third on, with its top bit masked off.
      need(7);
      const size_t size = Read32(file, at + 3) & 0x7FFFFFFF;
      need(7 + size);
      at += 7 + size;
    } else if (const size_t length = SkippedCommandLength(command); length != 0) {
      need(length);
      at += length;
    } else {
      throw VgmError("unsupported VGM command " + Hex(command, 2) + " at offset " +
                     Hex(static_cast<uint32_t>(at), 4));
    }
  }
  // The length is the sum of the waits actually read; the header's own total at 0x18 is not
  // consulted.
  stream.total_ticks = tick;
  // Takes the whole file, not the command data, because the tag's offset counts from near the
  // file's start.
  stream.tag = ParseGd3(file);
  return stream;
}

VgmStream ReadVgmFile(const std::filesystem::path& path) {
  // Read to the end rather than by the size a stat gives: a pipe or a process substitution
  // (/dev/fd/N) has none. A folder opens, and its read gives the reason.
  const bool from_stdin = path == "-";
  const int fd = from_stdin ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw VgmError(Reason(errno));
  std::vector<uint8_t> bytes;
  int failure = 0;
  for (;;) {
    if (bytes.size() >= kMaxFileBytes) {
      failure = EFBIG;
      break;
    }
    const size_t done = bytes.size();
    bytes.resize(std::min(done + (size_t{1} << 16), kMaxFileBytes));
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    // Cuts back to what arrived, before any retry or exit, so a short, interrupted or failed read
    // leaves no padding among the bytes.
    bytes.resize(done + (got > 0 ? static_cast<size_t>(got) : 0));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failure = errno;
    if (got <= 0) break;
  }
  if (!from_stdin) ::close(fd);
  // Thrown after the close so the descriptor is not leaked; failure kept the errno of the read,
  // which close might have changed.
  if (failure != 0) throw VgmError(Reason(failure));
  if (bytes.empty()) throw VgmError("not a VGM file: it is empty");
  return ParseVgm(bytes);
}

bool IsVgzPath(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  // The cast through unsigned char matters, as tolower is undefined for negative values, which a
  // char above 0x7F can be.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".vgz";
}

std::vector<uint8_t> VgmFileBytes(const std::filesystem::path& path,
                                  std::span<const uint8_t> image) {
  if (IsVgzPath(path)) return Gzip(image);
  return {image.begin(), image.end()};
}

// The writes must be in tick order and total_ticks not before the last of them, because waits only
// move forward. The header's offsets to the tag and the end are filled in once the sizes are
// known.
std::vector<uint8_t> BuildVgm(std::span<const VgmWrite> writes, uint64_t total_ticks,
                              uint32_t clock, const std::optional<Gd3Tag>& tag) {
  std::vector<uint8_t> out(kHeaderSize151, 0);
  Put32(out, 0x00, kVgmMagic);
  Put32(out, 0x08, 0x151);
  Put32(out, 0x34, kHeaderSize151 - 0x34);
  Put32(out, 0x50, clock);

  uint64_t tick = 0;
  auto wait_until = [&](uint64_t target) {
    while (tick < target) {
      const uint64_t gap = target - tick;
      // One byte covers 1 to 16 ticks: a gap of 16 becomes 0x7F.
      if (gap <= 16) {
        out.push_back(static_cast<uint8_t>(0x70 + gap - 1));
        tick += gap;
      } else if (gap == 735 || gap == 735 * 2) {
        out.push_back(0x62);
        tick += 735;
      } else if (gap == 882 || gap == 882 * 2) {
        out.push_back(0x63);
        tick += 882;
      } else {
        // The operand has 16 bits, so a long gap takes several turns: 70,000 becomes 65,535 and
        // then 4,465. The remainder is matched against the shorter forms again.
        const uint64_t step = gap > 0xFFFF ? 0xFFFF : gap;
        out.push_back(0x61);
        out.push_back(static_cast<uint8_t>(step));
        out.push_back(static_cast<uint8_t>(step >> 8));
        tick += step;
      }
    }
  };
  for (const VgmWrite& w : writes) {
    wait_until(w.tick);
    out.push_back(0x5A);
    out.push_back(w.reg);
    out.push_back(w.value);
  }
  // Adds the silence after the last write, without which the stream would end at that write.
  wait_until(total_ticks);
  out.push_back(0x66);
  if (tag) {
    // Set before the tag is appended, while out.size() is still the place where it will begin.
    // Without a tag the field stays 0, which ParseGd3 takes as none.
    Put32(out, 0x14, static_cast<uint32_t>(out.size() - 0x14));
    AppendGd3(*tag, out);
  }

  // Comes last because it needs the final size, tag included; like the other offsets it counts
  // from its own position, hence the 4.
  Put32(out, 0x04, static_cast<uint32_t>(out.size() - 4));
  Put32(out, 0x18, static_cast<uint32_t>(total_ticks));
  return out;
}

}  // namespace formats
