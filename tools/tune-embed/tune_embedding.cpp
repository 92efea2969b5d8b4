/*
 * Treats an ELF64 executable as one byte vector in memory: it measures where the linker's bytes
 * end, finds a constant through the symbol table, and then rewrites or reads back what lies behind
 * the image. Embed and ReadEmbedded both start with ReadFile, ElfImageSize and
 * ElfSymbolFileOffset. Embed goes on to patch, append and write, while ReadEmbedded checks the
 * trailer and slices the tune out. A failing step returns false or nullopt and puts its reason in
 * `error`, and nothing is kept between calls.
 */
#include "tools/tune-embed/tune_embedding.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "formats/safe_output.h"

namespace tune_embedding {
namespace {

template <typename T>
bool ReadAt(std::span<const uint8_t> file, uint64_t offset, T& out) {
  // The offset is compared first so that the subtraction cannot wrap, which offset + sizeof(T)
  // could do for a huge offset. In a 100-byte file, offset 90 leaves 10 bytes, so a 64-byte
  // section header is refused.
  if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
  // Copied instead of cast, because nothing guarantees that a structure is aligned within the byte
  // buffer.
  std::memcpy(&out, file.data() + offset, sizeof(T));
  return true;
}

bool ReadElfHeader(std::span<const uint8_t> file, Elf64_Ehdr& header, std::string& error) {
  if (!ReadAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
    error = "not an ELF file";
    return false;
  }
  // The fields are used as copied, without byte swapping, and the structures are the 64-bit ones,
  // so other classes and byte orders are refused here.
  if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB) {
    error = "not a little-endian 64-bit ELF file";
    return false;
  }
  // ReadSection steps by sizeof(Elf64_Shdr), so another stride would be misread. Without section
  // headers the size does not matter.
  if (header.e_shentsize != sizeof(Elf64_Shdr) && header.e_shnum != 0) {
    error = "unexpected section header size";
    return false;
  }
  return true;
}

bool ReadSection(std::span<const uint8_t> file, const Elf64_Ehdr& header, unsigned index,
                 Elf64_Shdr& section) {
  return ReadAt(file, header.e_shoff + uint64_t{index} * sizeof(Elf64_Shdr), section);
}

void PutField(std::array<uint8_t, kSauceRecordSize>& record, size_t at, size_t width,
              std::string_view text) {
  // Text longer than the field is cut and shorter text is filled with spaces, with no terminator:
  // "Song" in a 20-byte field is four letters and 16 spaces.
  for (size_t i = 0; i < width; ++i) {
    record[at + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
  }
}

}  // namespace

std::optional<uint64_t> ElfImageSize(std::span<const uint8_t> file, std::string& error) {
  Elf64_Ehdr header;
  if (!ReadElfHeader(file, header, error)) return std::nullopt;
  // `end` is a running maximum that starts behind the ELF header. A section table at 5000 with 10
  // entries of 64 bytes raises it to 5640.
  uint64_t end = sizeof(Elf64_Ehdr);
  end = std::max<uint64_t>(end, header.e_phoff + uint64_t{header.e_phnum} * header.e_phentsize);
  end = std::max<uint64_t>(end, header.e_shoff + uint64_t{header.e_shnum} * header.e_shentsize);
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment;
    if (!ReadAt(file, header.e_phoff + uint64_t{i} * header.e_phentsize, segment)) {
      error = "truncated program header table";
      return std::nullopt;
    }
    end = std::max<uint64_t>(end, segment.p_offset + segment.p_filesz);
  }
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr section;
    if (!ReadSection(file, header, i, section)) {
      error = "truncated section header table";
      return std::nullopt;
    }
    // A NOBITS section such as .bss has a size but no bytes in the file, so counting it could push
    // the end past the file.
    if (section.sh_type != SHT_NOBITS)
      end = std::max<uint64_t>(end, section.sh_offset + section.sh_size);
  }
  // Past this check the result is at most file.size(), so the resize in Embed can only cut.
  if (end > file.size()) {
    error = "the ELF headers reach beyond the end of the file";
    return std::nullopt;
  }
  return end;
}

std::optional<uint64_t> ElfSymbolFileOffset(std::span<const uint8_t> file, std::string_view name,
                                            std::string& error) {
  Elf64_Ehdr header;
  if (!ReadElfHeader(file, header, error)) return std::nullopt;
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr table;
    if (!ReadSection(file, header, i, table)) break;
    // Only the full symbol table counts; the dynamic one has another type and is passed over.
    if (table.sh_type != SHT_SYMTAB || table.sh_entsize != sizeof(Elf64_Sym)) continue;
    Elf64_Shdr strings;
    // sh_link of a symbol table is the index of the section that holds its names.
    if (!ReadSection(file, header, table.sh_link, strings)) continue;
    for (uint64_t s = 0; s < table.sh_size / sizeof(Elf64_Sym); ++s) {
      Elf64_Sym symbol;
      if (!ReadAt(file, table.sh_offset + s * sizeof(Elf64_Sym), symbol)) break;
      // Reserved indices such as SHN_ABS name no section header, and the comparison with e_shnum
      // drops them together with undefined symbols.
      if (symbol.st_shndx == SHN_UNDEF || symbol.st_shndx >= header.e_shnum) continue;
      const uint64_t name_at = strings.sh_offset + symbol.st_name;
      // With >= there is still one byte left for the terminator that is read below.
      if (name_at + name.size() >= file.size()) continue;
      // The zero byte after the name must match too, or a longer symbol that merely begins with
      // `name` would be taken.
      if (std::memcmp(file.data() + name_at, name.data(), name.size()) != 0 ||
          file[name_at + name.size()] != 0) {
        continue;
      }
      Elf64_Shdr home;
      if (!ReadSection(file, header, symbol.st_shndx, home) || home.sh_type == SHT_NOBITS) {
        error = std::string(name) + " has no bytes in the file";
        return std::nullopt;
      }
      // Turns an address into a file position: a symbol at 0x402010 in a section at address
      // 0x402000 and file offset 0x2000 lies at 0x2010.
      const uint64_t offset = symbol.st_value - home.sh_addr + home.sh_offset;
      if (offset + symbol.st_size > file.size()) {
        error = std::string(name) + " lies outside the file";
        return std::nullopt;
      }
      return offset;
    }
  }
  error = "no symbol " + std::string(name) + " (the executable must not be stripped)";
  return std::nullopt;
}

std::array<uint8_t, kSauceRecordSize> SauceRecord(const SauceInfo& info, uint32_t file_size) {
  std::array<uint8_t, kSauceRecordSize> record{};
  std::memcpy(record.data(), "SAUCE00", 7);  // id and version
  PutField(record, 7, 35, info.title);
  PutField(record, 42, 20, info.author);
  PutField(record, 62, 20, info.group);
  PutField(record, 82, 8, info.date);
  // Stored low byte first: 0x00012345 becomes 45 23 01 00.
  for (int i = 0; i < 4; ++i) record[90 + i] = static_cast<uint8_t>(file_size >> (8 * i));
  record[94] = kSauceDataTypeExecutable;
  // FileType, TInfo1..4, Comments, TFlags and TInfoS stay 0: an executable has none of them.
  return record;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

bool Embed(const std::string& path, std::span<const uint8_t> tune, const SauceInfo& info,
           std::string& error) {
  std::vector<uint8_t> file;
  if (!ReadFile(path, file, error)) return false;
  const std::optional<uint64_t> image_size = ElfImageSize(file, error);
  if (!image_size) return false;
  const std::optional<uint64_t> at = ElfSymbolFileOffset(file, kOffsetSymbol, error);
  if (!at) return false;
  // Both the offset and the size recorded in the SAUCE record are 32-bit, so the image alone and
  // the image with the tune must each fit.
  if (*image_size > UINT32_MAX || *image_size + tune.size() > UINT32_MAX) {
    error = "the executable is too large for a 32-bit offset";
    return false;
  }
  const auto offset = static_cast<uint32_t>(*image_size);
  uint32_t current = 0;
  std::memcpy(&current, file.data() + *at, sizeof current);
  // A second run finds the image size already there, since ElfImageSize ignores the old tail, and
  // may go on. Any other value means that the constant does not belong to this image.
  if (current != kUnpatchedOffset && current != offset) {
    error = "EmbeddedTuneOffset holds neither the linker's marker nor the image size";
    return false;
  }

  // The cut drops the tail of an earlier run and must come before the tune is appended, so that
  // the tune starts exactly at `offset`.
  file.resize(*image_size);
  std::memcpy(file.data() + *at, &offset, sizeof offset);
  file.insert(file.end(), tune.begin(), tune.end());
  // Taken after the tune and before the mark, because the record states the size without the
  // trailer. An image of 20000 bytes and a tune of 3000 give 23000 here and a file of 23129.
  const auto size_before_trailer = static_cast<uint32_t>(file.size());
  file.push_back(kEndOfFileMark);
  const std::array<uint8_t, kSauceRecordSize> record = SauceRecord(info, size_before_trailer);
  file.insert(file.end(), record.begin(), record.end());

  // Replaced whole, keeping the executable's permission bits.
  return formats::WriteFileSafely(path, file, error);
}

bool ReadEmbedded(const std::string& path, EmbeddedTune& embedded, std::string& error) {
  std::vector<uint8_t> file;
  if (!ReadFile(path, file, error)) return false;
  const std::optional<uint64_t> image_size = ElfImageSize(file, error);
  if (!image_size) return false;
  const std::optional<uint64_t> at = ElfSymbolFileOffset(file, kOffsetSymbol, error);
  if (!at) return false;
  // Image size and offset are filled in before the trailer is checked, so they may be set even
  // when the result is false. They are not compared with each other here.
  embedded.image_size = *image_size;
  std::memcpy(&embedded.offset, file.data() + *at, sizeof embedded.offset);
  // Needs room for the mark and the record behind the image, 129 bytes, which also keeps the
  // subtraction below from wrapping.
  if (file.size() < *image_size + kSauceRecordSize + 1) {
    error = "nothing behind the program image";
    return false;
  }
  const size_t mark_at = file.size() - kSauceRecordSize - 1;
  if (file[mark_at] != kEndOfFileMark || std::memcmp(&file[mark_at + 1], "SAUCE00", 7) != 0) {
    error = "no SAUCE trailer at the end of the file";
    return false;
  }
  // An offset equal to mark_at gives an empty tune; a larger one would reverse the iterator range
  // below.
  if (embedded.offset > mark_at) {
    error = "EmbeddedTuneOffset lies behind the trailer";
    return false;
  }
  embedded.tune.assign(file.begin() + embedded.offset,
                       file.begin() + static_cast<ptrdiff_t>(mark_at));
  std::copy(file.begin() + static_cast<ptrdiff_t>(mark_at + 1), file.end(), embedded.sauce.begin());
  return true;
}

}  // namespace tune_embedding
