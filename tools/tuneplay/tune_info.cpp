#include "tools/tuneplay/tune_info.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include "player/player.h"

namespace tuneplay {

player::PlayResult ReadTuneRange(const std::string& path, int32_t offset, int32_t size,
                                 std::vector<uint8_t>& bytes) {
  bytes.clear();
  std::error_code ec;
  // Only a regular file: a folder cannot be read, and a named pipe would block the open.
  if (!std::filesystem::is_regular_file(path, ec)) return player::kFileNotOpened;
  std::ifstream file(path, std::ios::binary);
  if (!file) return player::kFileNotOpened;
  const auto file_size = std::filesystem::file_size(path, ec);
  if (ec) return player::kBadByteRange;
  const std::optional<uint16_t> wanted =
      player::TuneFileRange(static_cast<int64_t>(file_size), offset, size);
  if (!wanted) return player::kBadByteRange;
  bytes.resize(*wanted);
  file.seekg(offset);
  file.read(reinterpret_cast<char*>(bytes.data()), *wanted);
  if (!file || file.gcount() != *wanted) {
    bytes.clear();
    return player::kBadByteRange;
  }
  return player::kTunePlays;
}

void PrintTuneInfo(std::FILE* out, std::span<const uint8_t> tune,
                   const player::TuneLayout& layout) {
  using namespace player;
  std::fprintf(out, "size: %zu bytes\n", tune.size());
  std::fprintf(out, "flags: 0x%02x\n", layout.flags);
  std::fprintf(out, "speed: %u\n", layout.speed);
  std::fprintf(out, "timer: %s\n",
               (layout.flags & kFlagSlowTimer) ? "slow (18.2 Hz)" : "fast (50 Hz)");

  if (layout.description == kNone) {
    std::fprintf(out, "description: none\n");
  } else {
    std::string text;
    for (uint32_t i = 0; i + 1 < layout.description_size; ++i) {
      const uint8_t c = tune[layout.description + i];
      if (c == '\n') {
        text += "\\n";
      } else if (c == '\\') {
        text += "\\\\";
      } else if (c >= 0x20 && c < 0x7F) {
        text += static_cast<char>(c);
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", c);
        text += hex;
      }
    }
    std::fprintf(out, "description: %u bytes at %u: \"%s\"\n", layout.description_size,
                 layout.description, text.c_str());
  }

  std::string numbers;
  int defined = 0;
  for (int n = 1; n <= kInstrumentCount; ++n) {
    if (layout.instrument_table[n - 1] == kNone) continue;
    ++defined;
    char text[32];
    std::snprintf(text, sizeof text, " %d@%u", n, layout.instrument_table[n - 1]);
    numbers += text;
  }
  std::fprintf(out, "instruments: %d defined%s%s\n", defined, defined ? ":" : "", numbers.c_str());
  if (layout.instruments_passed_over != 0) {
    std::fprintf(out, "instruments passed over (number above 31): %u\n",
                 layout.instruments_passed_over);
  }

  std::string orders;
  for (uint32_t i = 0; i < layout.order_count; ++i) {
    const uint8_t entry = tune[layout.order_list + i];
    char text[16];
    if (entry & kOrderJumpBit) {
      std::snprintf(text, sizeof text, " >%u", entry & 0x7F);
    } else {
      std::snprintf(text, sizeof text, " %u", entry);
    }
    orders += text;
  }
  std::fprintf(out, "orders: %u at %u%s%s\n", layout.order_count, layout.order_list,
               layout.order_count ? ":" : "", orders.c_str());

  std::string patterns;
  int stored = 0;
  for (int p = 0; p < kPatternCount; ++p) {
    const uint16_t offset = *TuneWord(tune, layout.pattern_table + 2 * p);
    if (offset == 0) continue;
    ++stored;
    char text[48];
    std::snprintf(text, sizeof text, " %d@%u%s", p, offset,
                  offset >= tune.size() ? "(past the end)" : "");
    patterns += text;
  }
  std::fprintf(out, "pattern table: at %u\n", layout.pattern_table);
  std::fprintf(out, "patterns stored: %d%s%s\n", stored, stored ? ":" : "", patterns.c_str());
}

}  // namespace tuneplay
