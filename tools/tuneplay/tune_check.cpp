/*
 * Examines a tune file before it plays. One part looks for a tune behind an ELF image and gives
 * its offset; another reads the byte range and walks its header, stopping at the first step that
 * fails. The pattern check then needs the bytes and the layout of that same walk, and its list of
 * pattern numbers is what the note puts into words.
 */
#include "tools/tuneplay/tune_check.h"

#include <sys/stat.h>

#include <fstream>
#include <string_view>

#include "formats/printable_text.h"
#include "tools/tune-embed/tune_embedding.h"
#include "tools/tuneplay/input_files.h"

namespace tuneplay {

namespace {

// An intro executable is a few MiB; a larger file is not read whole to look for one.
constexpr int64_t kLargestImage = 64 << 20;

}  // namespace

std::optional<int32_t> EmbeddedTuneOffsetOf(const std::string& path) {
  struct stat info {};
  // Only a regular file gets past this: opening a pipe or a FIFO here would use up bytes that can
  // be read only once.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kLargestImage) {
    return std::nullopt;
  }
  // Only an ELF file is read whole; a tune file is passed over after four bytes.
  char magic[4] = {};
  // A file shorter than four bytes fails the read. The literal is in two pieces because E is a hex
  // digit and would otherwise be taken into the \x7f escape.
  if (!std::ifstream(path, std::ios::binary).read(magic, sizeof magic) ||
      std::string_view(magic, sizeof magic) !=
          "\x7f"
          "ELF") {
    return std::nullopt;
  }
  std::string error;
  tune_embedding::EmbeddedTune embedded;
  if (!tune_embedding::ReadEmbedded(path, embedded, error)) return std::nullopt;
  // The offset is returned as int32_t, so a larger one is refused here; the size test makes the
  // four-byte comparison below stay inside the tune.
  if (embedded.offset > INT32_MAX || embedded.tune.size() < 4) return std::nullopt;
  if (std::string_view(reinterpret_cast<const char*>(embedded.tune.data()), 4) != "RAD ") {
    return std::nullopt;
  }
  return static_cast<int32_t>(embedded.offset);
}

CheckedTune CheckTune(platform::FileSystem& files, const std::string& path, int32_t offset,
                      int32_t size) {
  CheckedTune checked;
  checked.result = ReadTuneRange(files, path, offset, size, checked.bytes);
  if (checked.result != player::kTunePlays) return checked;
  checked.layout = player::WalkTune(checked.bytes);
  checked.result = player::WalkResult(checked.layout.status);
  return checked;
}

std::vector<int> PatternsPastTheEnd(std::span<const uint8_t> tune,
                                    const player::TuneLayout& layout) {
  std::vector<int> cut;
  if (layout.status != player::WalkStatus::kOk) return cut;
  for (int p = 0; p < player::kPatternCount; ++p) {
    // Dereferenced without a test, which relies on the kOk walk above having found the whole
    // pattern table inside the tune.
    const uint16_t offset = *player::TuneWord(tune, layout.pattern_table + 2 * p);
    if (offset == 0) continue;
    player::TunePos pos = offset;
    for (;;) {
      const std::optional<uint8_t> line = player::TuneByte(tune, pos);
      const std::optional<player::TunePos> next =
          line ? player::PassOverLineRecord(tune, pos) : std::nullopt;
      if (!next) {
        cut.push_back(p);
        break;
      }
      // Tested only after the record was passed over whole, so a last line that is cut off still
      // counts its pattern as cut.
      if (*line & player::kLastLineBit) break;
      pos = *next;
    }
  }
  return cut;
}

std::string PastTheEndNote(const std::string& path, const std::vector<int>& patterns) {
  std::string numbers;
  for (const int p : patterns) numbers += (numbers.empty() ? "" : ", ") + std::to_string(p);
  return formats::Printable(path) + (patterns.size() == 1 ? ": pattern " : ": patterns ") +
         numbers + (patterns.size() == 1 ? " lies" : " lie") + " past the end of the file";
}

}  // namespace tuneplay
