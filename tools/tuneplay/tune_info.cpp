/*
 * Turns a walked tune header into text, as the --info listing and as the tag of a VGM. Both take
 * the description through DescriptionText, so the two agree on its characters. PrintTuneInfo uses
 * the layout it is given and reads the order entries and the pattern table from the tune's bytes,
 * so layout and bytes must belong together; TuneTag walks the bytes itself.
 */
#include "tools/tuneplay/tune_info.h"

#include <filesystem>

#include "formats/code_page_437.h"
#include "formats/printable_text.h"
#include "player/player.h"
#include "tools/common/cli.h"

namespace tuneplay {

std::string DescriptionText(std::span<const uint8_t> tune, const player::TuneLayout& layout) {
  // The test for a size of 0 must come first, as the subtraction below would wrap. The last byte
  // counted is left out of the text: a size of 12 decodes 11 bytes.
  if (layout.description == player::kNone || layout.description_size == 0) return "";
  return formats::ScreenTextFromCp437(
      tune.subspan(layout.description, layout.description_size - 1));
}

formats::Gd3Tag TuneTag(const std::string& path, std::span<const uint8_t> tune) {
  formats::Gd3Tag tag;
  tag.title = DescriptionText(tune, player::WalkTune(tune));
  if (tag.title.empty()) tag.title = std::filesystem::path(path).filename().string();
  tag.system = "IBM PC with an OPL2 (YM3812)";
  tag.converter =
      std::string("tuneplay (") + tools_common::kPackageName + ") " + tools_common::kVersion;
  return tag;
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
    // The text, one indented line for each of its lines (CR LF, LF or CR end one).
    std::fprintf(out, "description: %u bytes at %u:\n", layout.description_size,
                 layout.description);
    const std::string text = DescriptionText(tune, layout);
    std::string line;
    // Runs one step past the last character, so that a last line without a line end is printed
    // too.
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
        // Blank lines inside the text are printed, but a text that ends in a line end gets no
        // extra empty line after it.
        if (i < text.size() || !line.empty()) {
          std::fprintf(out, "  %s\n", formats::Printable(line).c_str());
        }
        line.clear();
        // CR LF counts as one line end. In "A", CR, LF, "B" the CR at index 1 prints A and moves i
        // on to 2, so the loop goes on with B at 3.
        if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
      } else {
        line += text[i];
      }
    }
  }

  std::string numbers;
  int defined = 0;
  for (int n = 1; n <= kInstrumentCount; ++n) {
    // Instruments are numbered from 1 and the table from 0, so instrument 3 is looked up at index
    // 2 and, stored at byte 120, listed as 3@120.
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
    // The jump bit is the top one and the low seven bits are the target: 0x85 is listed as >5,
    // while 0x05 is listed as 5.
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
    // Each table entry is a 16-bit word, so the one for pattern 5 lies 10 bytes into the table. An
    // offset of 0 means that no pattern is stored under that number.
    const uint16_t offset = *TuneWord(tune, layout.pattern_table + 2 * p);
    if (offset == 0) continue;
    ++stored;
    char text[48];
    // Only the beginning is compared with the size. A pattern that begins inside the tune and runs
    // past its end gets no mark here; PatternsPastTheEnd finds those.
    std::snprintf(text, sizeof text, " %d@%u%s", p, offset,
                  offset >= tune.size() ? "(past the end)" : "");
    patterns += text;
  }
  std::fprintf(out, "pattern table: at %u\n", layout.pattern_table);
  std::fprintf(out, "patterns stored: %d%s%s\n", stored, stored ? ":" : "", patterns.c_str());
}

}  // namespace tuneplay
