/*
 * Writes a file that stands in for the program's executable and returns its path, or an empty
 * string on failure. It holds zeros up to EmbeddedTuneOffset, the tune, an end-of-file mark and a
 * 128-byte SAUCE record. The first call that succeeds makes it; later calls only return the path.
 */
#include "web/intro_executable.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

// The program's own constant (intro/music_start_up.cpp): where the tune starts in its file.
extern "C" {
extern const volatile uint32_t EmbeddedTuneOffset;
}

namespace web {
namespace {

constexpr char kExecutablePath[] = "/kyrn/KYRN96.EXE";
constexpr uint8_t kEndOfFileMark = 0x1A;
constexpr size_t kSauceRecordSize = 128;
constexpr uint8_t kSauceDataTypeExecutable = 8;

// Pads with spaces and writes no closing zero: "KyRN" in a width of 20 is followed by 16 spaces.
// Longer text is cut at the width.
void PutField(std::array<uint8_t, kSauceRecordSize>& record, size_t at, size_t width,
              const char* text) {
  const size_t length = std::strlen(text);
  for (size_t i = 0; i < width; ++i) record[at + i] = i < length ? text[i] : ' ';
}

}  // namespace

std::string IntroExecutablePath() {
  static bool made = false;
  // Set only after a good write, so a failed call is tried afresh the next time.
  if (made) return kExecutablePath;
  std::ifstream tune_file(kIntroTunePath, std::ios::binary);
  const std::vector<uint8_t> tune((std::istreambuf_iterator<char>(tune_file)),
                                  std::istreambuf_iterator<char>());
  if (!tune_file || tune.empty()) return {};

  std::vector<uint8_t> file(EmbeddedTuneOffset, 0);
  file.insert(file.end(), tune.begin(), tune.end());
  // Taken before the mark and the record are added, because the record states the size without
  // them.
  const auto size_before_trailer = static_cast<uint32_t>(file.size());
  file.push_back(kEndOfFileMark);
  std::array<uint8_t, kSauceRecordSize> record{};
  std::memcpy(record.data(), "SAUCE00", 7);
  PutField(record, 7, 35, "KyRN '96 Loader");
  PutField(record, 42, 20, "Velkoran");
  PutField(record, 62, 20, "KyRN");
  PutField(record, 82, 8, "19960101");
  // Lowest byte first: 0x00012345 is stored as 45 23 01 00.
  for (int i = 0; i < 4; ++i) record[90 + i] = static_cast<uint8_t>(size_before_trailer >> (8 * i));
  record[94] = kSauceDataTypeExecutable;
  file.insert(file.end(), record.begin(), record.end());

  std::ofstream out(kExecutablePath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!out) return {};
  made = true;
  return kExecutablePath;
}

}  // namespace web
