/*
 * Prepares a capture's output folder and puts files into it. Prepare must come first, since it
 * sets the path that WriteFile builds on. WriteRefresh encodes a frame as a PNG in memory and
 * hands it to WriteFile, which writes a temporary file and renames it. TextScreenLines only builds
 * a string and leaves the writing to its caller.
 */
#include "tools/intro-capture/capture_output.h"

#include <cstdio>
#include <fstream>
#include <regex>
#include <system_error>

#include "tools/pngio/indexed_png.h"

namespace intro_capture {

namespace fs = std::filesystem;

namespace {

constexpr char kTemporarySuffix[] = ".partial";

// The whole name must match, so refresh-00001.png.bak is kept, while a .partial file left by an
// interrupted run counts as ours.
bool IsOurOutput(const std::string& name) {
  static const std::regex outputs(
      R"((refresh-[0-9]{5}\.png|text\.txt|audio\.wav|opl\.vgm)(\.partial)?|\.intro-capture-probe)");
  return std::regex_match(name, outputs);
}

}  // namespace

std::string RefreshFileName(uint64_t refresh) {
  char name[32];
  std::snprintf(name, sizeof name, "refresh-%05llu.png", static_cast<unsigned long long>(refresh));
  return name;
}

bool OutputDir::Prepare(const fs::path& path, std::string& error) {
  path_ = path;
  std::error_code code;
  fs::create_directories(path, code);
  if (code || !fs::is_directory(path, code)) {
    error = "cannot create the output folder " + path.string() +
            (code ? ": " + code.message() : ": not a folder");
    return false;
  }
  const uint8_t probe[] = {0};
  // Going through WriteFile tests both creating and renaming, before any earlier output is
  // deleted. The probe matches IsOurOutput, so the loops below remove it.
  if (!WriteFile(".intro-capture-probe", probe, error)) return false;
  // Names are gathered first because deleting entries during the iteration could affect what it
  // visits.
  std::vector<fs::path> earlier_outputs;
  for (const fs::directory_entry& entry : fs::directory_iterator(path, code)) {
    if (IsOurOutput(entry.path().filename().string())) earlier_outputs.push_back(entry.path());
  }
  if (code) {
    error = "cannot list the output folder " + path.string() + ": " + code.message();
    return false;
  }
  for (const fs::path& earlier : earlier_outputs) {
    // remove also returns false, with no error code, when the file is already gone; that is no
    // failure.
    if (!fs::remove(earlier, code) && code) {
      error = "cannot remove the earlier output " + earlier.string() + ": " + code.message();
      return false;
    }
  }
  return true;
}

bool OutputDir::WriteFile(const std::string& name, std::span<const uint8_t> bytes,
                          std::string& error) {
  const fs::path final_path = path_ / name;
  const fs::path temporary_path = path_ / (name + kTemporarySuffix);
  {
    std::ofstream out(temporary_path, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Closing here flushes the buffered bytes while a failure can still be seen; the destructor
    // would hide it.
    if (out) out.close();
    if (!out) {
      error = "cannot write " + temporary_path.string();
      std::error_code ignored;
      fs::remove(temporary_path, ignored);
      return false;
    }
  }
  std::error_code code;
  // Both names are in the same folder, so this replaces an existing file without copying data.
  fs::rename(temporary_path, final_path, code);
  if (code) {
    error = "cannot rename " + temporary_path.string() + " to " + final_path.string() + ": " +
            code.message();
    fs::remove(temporary_path, code);
    return false;
  }
  return true;
}

bool OutputDir::WriteRefresh(uint64_t refresh, std::span<const uint8_t> frame_buffer,
                             const std::array<uint8_t, 768>& dac, std::string& error) {
  pngio::IndexedImage image;
  image.width = kScreenColumns;
  image.height = kScreenRows;
  image.pixels.assign(frame_buffer.begin(), frame_buffer.end());
  // Covers 256 colours of three components; for example 32 becomes 128 | 2 = 130.
  for (size_t i = 0; i < dac.size(); ++i) image.palette[i] = WidenDacValue(dac[i]);
  // 320 x 200 shown at 4:3: each pixel is 5 wide to 6 high.
  image.aspect = pngio::PixelAspect{5, 6};
  std::vector<uint8_t> png;
  if (!pngio::EncodeIndexedPng(image, png, error)) return false;
  return WriteFile(RefreshFileName(refresh), png, error);
}

std::string TextScreenLines(std::span<const uint8_t> text_screen) {
  std::string text;
  for (int row = 0; row < kTextRows; ++row) {
    std::string line;
    for (int column = 0; column < kTextColumns; ++column) {
      // Each cell takes two bytes, so row 1, column 0 is at offset 160. Cells past the end of a
      // short span read as blanks.
      const size_t cell = 2 * static_cast<size_t>(row * kTextColumns + column);
      const char character = cell < text_screen.size() ? static_cast<char>(text_screen[cell]) : ' ';
      line += character == '\0' ? ' ' : character;
    }
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace intro_capture
