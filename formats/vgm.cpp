#include "formats/vgm.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace formats {
namespace {

constexpr uint32_t kVgmMagic = 0x206D6756;  // "Vgm "
constexpr uint32_t kHeaderSize151 = 0x80;

std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

uint32_t Read32(std::span<const uint8_t> file, size_t at) {
  return file[at] | (file[at + 1] << 8) | (file[at + 2] << 16) |
         (static_cast<uint32_t>(file[at + 3]) << 24);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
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

}  // namespace

uint64_t NativeSampleOfTick(uint64_t tick, uint32_t clock) {
  // ticks x clock stays below 2^64 for any stream shorter than about 160 years.
  return tick * clock / (uint64_t{platform::opl2::kClocksPerSample} * kVgmTickRate);
}

VgmStream ParseVgm(std::span<const uint8_t> file) {
  if (file.size() < 0x40) throw VgmError("not a VGM file: shorter than its header");
  if (Read32(file, 0) != kVgmMagic) throw VgmError("not a VGM file: no \"Vgm \" signature");
  VgmStream stream;
  stream.version = Read32(file, 0x08);
  if (stream.version < 0x151) {
    throw VgmError("VGM version " + Hex(stream.version, 3) + " too old: 1.51 or later needed");
  }
  if (file.size() < 0x54) throw VgmError("truncated VGM header: no YM3812 clock");
  // Bit 30 marks a second chip (its writes are skipped), bit 31 is reserved.
  stream.ym3812_clock = Read32(file, 0x50) & 0x3FFFFFFF;
  if (stream.ym3812_clock == 0) throw VgmError("VGM has no YM3812 (clock at 0x50 is 0)");

  const uint32_t relative_data = Read32(file, 0x34);
  const size_t data = relative_data == 0 ? 0x40 : 0x34 + size_t{relative_data};
  if (data >= file.size())
    throw VgmError("truncated VGM: data offset " + Hex(data, 4) + " is past the end of the file");
  // The end-of-file field bounds the data when it is sane; a file cut short is still read up
  // to its real end, where the missing 0x66 is reported.
  const size_t eof_field = size_t{Read32(file, 0x04)} + 4;
  const size_t end = (eof_field > data && eof_field <= file.size()) ? eof_field : file.size();

  size_t at = data;
  uint64_t tick = 0;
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
      stream.writes.push_back({tick, file[at + 1], file[at + 2]});
      at += 3;
    } else if (command == 0x61) {
      need(3);
      tick += file[at + 1] | (file[at + 2] << 8);
      at += 3;
    } else if (command == 0x62) {
      tick += 735;
      ++at;
    } else if (command == 0x63) {
      tick += 882;
      ++at;
    } else if ((command & 0xF0) == 0x70) {
      tick += (command & 0x0F) + 1;
      ++at;
    } else if ((command & 0xF0) == 0x80) {
      tick += command & 0x0F;  // another chip's sample write, then a short wait
      ++at;
    } else if (command == 0x67) {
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
  stream.total_ticks = tick;
  return stream;
}

VgmStream ReadVgmFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw VgmError("cannot open " + path.string());
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw VgmError("cannot read " + path.string());
  return ParseVgm(bytes);
}

std::vector<uint8_t> BuildVgm(std::span<const VgmWrite> writes, uint64_t total_ticks,
                              uint32_t clock) {
  std::vector<uint8_t> out(kHeaderSize151, 0);
  Put32(out, 0x00, kVgmMagic);
  Put32(out, 0x08, 0x151);
  Put32(out, 0x34, kHeaderSize151 - 0x34);
  Put32(out, 0x50, clock);

  uint64_t tick = 0;
  auto wait_until = [&](uint64_t target) {
    while (tick < target) {
      const uint64_t gap = target - tick;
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
  wait_until(total_ticks);
  out.push_back(0x66);

  Put32(out, 0x04, static_cast<uint32_t>(out.size() - 4));
  Put32(out, 0x18, static_cast<uint32_t>(total_ticks));
  return out;
}

}  // namespace formats
