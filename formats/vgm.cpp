/*
 * Turns timed YM3812 register writes into a VGM 1.51 image. The writer encodes the gap before each
 * write as wait commands, collects bytes in a block and hands full blocks to the sink, while the
 * header is made last from the running byte and tick counts. The tag goes through the same block
 * after the end command. The in-memory builder drives that same writer with a sink that appends to
 * a vector, then lays the header over the space it kept in front.
 */
#include "formats/vgm.h"

#include <algorithm>
#include <cctype>

#include "formats/gzip.h"
#include "formats/vgm_layout.h"

namespace formats {
namespace {

using vgm_layout::kGd3Magic;
using vgm_layout::kGd3Version;
using vgm_layout::kHeaderSize151;
using vgm_layout::kVgmMagic;

// Little-endian; the four bytes at `at` must already exist, as nothing grows here.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

// Multiplying before the one division keeps the fraction: tick 8 at 3,600,000 Hz gives 28,800,000
// / 3,175,200 = 9, where dividing first would give 8.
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
      // A sequence cut short costs only its lead byte, so reading resumes at the next one: E2 82
      // 41 gives U+FFFD twice, then "A".
      if (i + k >= text.size() || (byte(i + k) & 0xC0) != 0x80) {
        length = 0;
        break;
      }
      code = (code << 6) | (byte(i + k) & 0x3F);
    }
    if (length == 0) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    i += length;
    // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600, giving D83D DE00.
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

void AppendGd3(const Gd3Tag& tag, std::vector<uint8_t>& out) {
  const std::string* english[] = {&tag.title, &tag.game, &tag.system, &tag.author};
  // Gathered apart because their byte length, terminators included, goes in front of them.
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

}  // namespace

bool IsVgzPath(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".vgz";
}

std::vector<uint8_t> VgmFileBytes(const std::filesystem::path& path,
                                  std::span<const uint8_t> image) {
  if (IsVgzPath(path)) return Gzip(image);
  return {image.begin(), image.end()};
}

VgmWriter::VgmWriter(ByteSink data) : data_(std::move(data)) {
  block_.reserve(kBlockBytes);
}

void VgmWriter::Flush() {
  // The sink is never called with an empty block.
  if (block_.empty()) return;
  data_(block_);
  data_bytes_ += block_.size();
  block_.clear();
}

// Each turn emits one command and the loop covers the rest: 70,000 ticks become 0x61 with 65,535,
// then 0x61 with 4,465. A target already passed emits nothing.
void VgmWriter::WaitUntil(uint64_t target) {
  while (tick_ < target) {
    const uint64_t gap = target - tick_;
    if (gap <= 16) {
      Put(static_cast<uint8_t>(0x70 + gap - 1));
      tick_ += gap;
    } else if (gap == 735 || gap == 735 * 2) {
      Put(0x62);
      tick_ += 735;
    } else if (gap == 882 || gap == 882 * 2) {
      Put(0x63);
      tick_ += 882;
    } else {
      const uint64_t step = gap > 0xFFFF ? 0xFFFF : gap;
      Put(0x61);
      Put(static_cast<uint8_t>(step));
      Put(static_cast<uint8_t>(step >> 8));
      tick_ += step;
    }
  }
}

void VgmWriter::Write(const VgmWrite& write) {
  WaitUntil(write.tick);
  Put(0x5A);
  Put(write.reg);
  Put(write.value);
}

std::vector<uint8_t> VgmWriter::Finish(uint64_t total_ticks, uint32_t clock,
                                       const std::optional<Gd3Tag>& tag) {
  std::vector<uint8_t> header(kHeaderSize151, 0);
  WaitUntil(total_ticks);
  Put(0x66);
  if (tag) {
    // Offsets are stored relative to their own field; bytes still in the block count too, as they
    // precede the tag.
    const uint64_t tag_at = kHeaderSize151 + data_bytes_ + block_.size();
    Put32(header, 0x14, static_cast<uint32_t>(tag_at - 0x14));
    std::vector<uint8_t> tag_bytes;
    AppendGd3(*tag, tag_bytes);
    for (const uint8_t byte : tag_bytes) Put(byte);
  }
  // Must come before the end offset is computed, since data_bytes_ counts only what has been
  // flushed.
  Flush();
  Put32(header, 0x00, kVgmMagic);
  Put32(header, 0x04, static_cast<uint32_t>(kHeaderSize151 + data_bytes_ - 4));
  Put32(header, 0x08, 0x151);
  Put32(header, 0x18, static_cast<uint32_t>(total_ticks));
  Put32(header, 0x34, kHeaderSize151 - 0x34);
  Put32(header, 0x50, clock);
  return header;
}

std::vector<uint8_t> BuildVgm(std::span<const VgmWrite> writes, uint64_t total_ticks,
                              uint32_t clock, const std::optional<Gd3Tag>& tag) {
  std::vector<uint8_t> out(kHeaderSize151, 0);
  VgmWriter writer(
      [&out](std::span<const uint8_t> data) { out.insert(out.end(), data.begin(), data.end()); });
  for (const VgmWrite& w : writes) writer.Write(w);
  const std::vector<uint8_t> header = writer.Finish(total_ticks, clock, tag);
  // Only now, as Finish itself still appends to `out` and may move its storage.
  std::copy(header.begin(), header.end(), out.begin());
  return out;
}

}  // namespace formats
