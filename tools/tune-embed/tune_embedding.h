// The tune behind the program image: how the build puts it there and how a test finds it.
//
// The executable file, as the build leaves it:
//   0                   the program image (the ELF file as the linker made it)
//   EmbeddedTuneOffset  the tune, RAD 1.0, its own length
//   after the tune      0x1A, the end-of-file mark of the SAUCE convention
//   last 128 bytes      the SAUCE record: title, author, group, date, the file's size without
//                       the mark and the record, data type "executable"
// EmbeddedTuneOffset is a constant of the program (a symbol of that name in its read-only
// data). The linker leaves a marker in it; after linking, Embed writes the image's size there and
// appends the rest, so the constant and the image always belong together.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tune_embedding {

inline constexpr char kOffsetSymbol[] = "EmbeddedTuneOffset";
// What the linker leaves in EmbeddedTuneOffset: "KyRN" in the file's byte order.
inline constexpr uint32_t kUnpatchedOffset = 0x4E52794B;
inline constexpr size_t kSauceRecordSize = 128;
inline constexpr uint8_t kEndOfFileMark = 0x1A;
inline constexpr uint8_t kSauceDataTypeExecutable = 8;

struct SauceInfo {
  std::string title;   // up to 35 characters
  std::string author;  // up to 20
  std::string group;   // up to 20
  std::string date;    // CCYYMMDD
};

// The size of an ELF64 file's image: the furthest byte that a header, the program or section
// header table, a section or a segment occupies. Whatever lies behind it is not the linker's.
std::optional<uint64_t> ElfImageSize(std::span<const uint8_t> file, std::string& error);

// The file offset of a defined symbol's bytes (from the symbol table).
std::optional<uint64_t> ElfSymbolFileOffset(std::span<const uint8_t> file, std::string_view name,
                                            std::string& error);

// The 128-byte SAUCE record, fields padded with spaces, for a file of `file_size` bytes
// before the end-of-file mark.
std::array<uint8_t, kSauceRecordSize> SauceRecord(const SauceInfo& info, uint32_t file_size);

// Rewrites the executable at `path`: image, patched offset, tune, mark, record. Anything behind
// the image from an earlier run is replaced. False with a one-line reason on failure; the file
// is then unchanged (the new one is written beside it and renamed over it).
bool Embed(const std::string& path, std::span<const uint8_t> tune, const SauceInfo& info,
           std::string& error);

struct EmbeddedTune {
  uint32_t offset = 0;        // EmbeddedTuneOffset as the program holds it
  uint64_t image_size = 0;    // the ELF image's size
  std::vector<uint8_t> tune;  // from the offset to the end-of-file mark
  std::array<uint8_t, kSauceRecordSize> sauce{};
};

// Reads back what Embed made. False with the reason when the file does not have that shape.
bool ReadEmbedded(const std::string& path, EmbeddedTune& embedded, std::string& error);

// The whole file.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

}  // namespace tune_embedding
