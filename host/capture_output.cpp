#include "host/capture_output.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "formats/indexed_png.h"
#include "formats/safe_output.h"
#include "host/frame_store.h"

namespace host {

namespace fs = std::filesystem;

namespace {

constexpr char kProbeName[] = ".intro-capture-probe";

// refresh-NNNNN.png, text.txt, audio.wav, opl.vgm (each perhaps as a temporary that a crashed
// run left) and the probe: the only files Prepare removes.
bool IsOurOutput(std::string name) {
  if (std::string file = formats::FileOfTemporary(name); !file.empty()) name = std::move(file);
  if (name == "text.txt" || name == "audio.wav" || name == "opl.vgm" || name == kProbeName) {
    return true;
  }
  const std::string prefix = "refresh-", extension = ".png";
  if (name.size() != prefix.size() + 5 + extension.size()) return false;
  if (!name.starts_with(prefix) || !name.ends_with(extension)) return false;
  return std::all_of(name.begin() + prefix.size(), name.end() - extension.size(),
                     [](char c) { return c >= '0' && c <= '9'; });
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
    // As every output error reads: the path, then the system's reason.
    error = path.string() + ": " +
            (code ? code.message() : std::make_error_code(std::errc::not_a_directory).message());
    return false;
  }
  const uint8_t probe[] = {0};
  if (!WriteFile(kProbeName, probe, error)) return false;
  // The probe has shown that the folder takes files; removed at once, so that a failure below
  // leaves nothing of this run behind.
  fs::remove(path / ".intro-capture-probe", code);
  std::vector<fs::path> earlier_outputs;
  for (const fs::directory_entry& entry : fs::directory_iterator(path, code)) {
    if (IsOurOutput(entry.path().filename().string())) earlier_outputs.push_back(entry.path());
  }
  if (code) {
    error = "cannot list the output folder " + path.string() + ": " + code.message();
    return false;
  }
  for (const fs::path& earlier : earlier_outputs) {
    if (!fs::remove(earlier, code) && code) {
      error = "cannot remove the earlier output " + earlier.string() + ": " + code.message();
      return false;
    }
  }
  return true;
}

bool OutputDir::WriteFile(const std::string& name, std::span<const uint8_t> bytes,
                          std::string& error) {
  return formats::WriteFileSafely(path_ / name, bytes, error);
}

bool OutputDir::WriteRefresh(uint64_t refresh, std::span<const uint8_t> frame_buffer,
                             const std::array<uint8_t, 768>& dac, std::string& error) {
  formats::IndexedImage image;
  image.width = kScreenColumns;
  image.height = kScreenRows;
  image.pixels.assign(frame_buffer.begin(), frame_buffer.end());
  for (size_t i = 0; i < dac.size(); ++i) image.palette[i] = WidenDac(dac[i]);
  // 320 x 200 shown at 4:3: each pixel is 5 wide to 6 high.
  image.aspect = formats::kMonitorPixelAspect;
  std::vector<uint8_t> png;
  if (!formats::EncodeIndexedPng(image, png, error)) return false;
  return WriteFile(RefreshFileName(refresh), png, error);
}

}  // namespace host
