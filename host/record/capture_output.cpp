#include "host/record/capture_output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>

#include "formats/indexed_png.h"
#include "formats/safe_output.h"
#include "host/frame_store.h"

namespace host {

namespace fs = std::filesystem;

namespace {

constexpr char kRefreshPrefix[] = "refresh-";
constexpr char kRefreshExtension[] = ".png";
// The kernel's own limit on symlinks followed in one path lookup.
constexpr int kMaxLinks = 40;

// The most digits an image's name has: those of the largest limit.
constexpr size_t kMostRefreshDigits = 20;

// A refresh image's name as some capture makes it: five digits or more, from 1.
struct ImageName {
  uint64_t refresh = 0;
  int digits = 0;
};

std::optional<ImageName> ParseImageName(std::string_view name) {
  const std::string_view prefix = kRefreshPrefix, extension = kRefreshExtension;
  if (!name.starts_with(prefix) || !name.ends_with(extension)) return std::nullopt;
  const std::string_view digits =
      name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
  if (digits.size() < kRefreshDigits || digits.size() > kMostRefreshDigits) return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  ImageName image{0, static_cast<int>(digits.size())};
  const auto [end, status] =
      std::from_chars(digits.data(), digits.data() + digits.size(), image.refresh);
  if (status != std::errc() || image.refresh == 0) return std::nullopt;
  return image;
}

bool IsEndFile(const std::string& name) {
  return std::find(OutputDir::kEndFiles.begin(), OutputDir::kEndFiles.end(), name) !=
         OutputDir::kEndFiles.end();
}

// A regular file itself, not a symlink to one: the only kind the clean-up removes.
bool IsRegularFile(const fs::path& path) {
  std::error_code code;
  return fs::symlink_status(path, code).type() == fs::file_type::regular;
}

// Written in place by the safe writer (a FIFO, a device): nothing to prove before the run, and
// opening a FIFO would wait for its reader.
bool IsWrittenInPlace(const fs::path& path) {
  std::error_code code;
  const fs::file_type type = fs::status(path, code).type();
  return type == fs::file_type::fifo || type == fs::file_type::character ||
         type == fs::file_type::block;
}

// The folder a path names once the symlinks at its end are followed, so that a dangling link as
// OUTDIR has its target made, as the safe writer makes a dangling link's file.
fs::path FollowLinks(fs::path path) {
  std::error_code code;
  for (int links = 0; links < kMaxLinks && fs::is_symlink(fs::symlink_status(path, code));
       ++links) {
    const fs::path link = fs::read_symlink(path, code);
    if (code) break;
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return path;
}

// Proves that a file can be made in the folder with a file of an unused name, removed at once.
bool ProbeFolder(const fs::path& folder, std::string& error) {
  std::string probe = (folder / ".intro-capture-probe-XXXXXX").string();
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) {
    error = folder.string() + ": " + std::generic_category().message(errno);
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

// Opens the safe writer on an output that exists and drops it: what it would refuse at the end
// of the run (a folder, a file it may not replace) is refused now.
bool ProveReplaceable(const fs::path& path, std::string& error) {
  if (IsWrittenInPlace(path)) return true;
  formats::SafeOutput output;
  return output.Open(path, error);  // not committed: the temporary file is removed
}

bool RemoveEarlierOutputs(const std::vector<fs::path>& outputs, std::string& error) {
  std::error_code code;
  for (const fs::path& earlier : outputs) {
    if (!fs::remove(earlier, code) && code) {
      error = "cannot remove the earlier output " + earlier.string() + ": " + code.message();
      return false;
    }
  }
  return true;
}

}  // namespace

std::string RefreshFileName(uint64_t refresh, int digits) {
  char name[48];
  std::snprintf(name, sizeof name, "%s%0*llu%s", kRefreshPrefix, digits,
                static_cast<unsigned long long>(refresh), kRefreshExtension);
  return name;
}

int RefreshDigits(uint64_t refresh_limit) {
  int digits = 1;
  for (uint64_t rest = refresh_limit; rest >= 10; rest /= 10) ++digits;
  return std::max(digits, kRefreshDigits);
}

std::string OutputDir::RefreshName(uint64_t refresh) const {
  return RefreshFileName(refresh, digits_);
}

bool OutputDir::Prepare(const fs::path& path, uint64_t refresh_limit, std::string& error) {
  path_ = path;
  digits_ = RefreshDigits(refresh_limit);
  std::error_code code;
  fs::create_directories(FollowLinks(path), code);
  if (code || !fs::is_directory(path, code)) {
    // As every output error reads: the path, then the system's reason.
    error = path.string() + ": " +
            (code ? code.message() : std::make_error_code(std::errc::not_a_directory).message());
    return false;
  }
  if (!ProbeFolder(path, error)) return false;

  // Everything is looked at before anything is removed, so that a refusal changes nothing.
  std::vector<fs::path> to_prove, to_remove;
  for (const fs::directory_entry& entry : fs::directory_iterator(path, code)) {
    const std::string name = entry.path().filename().string();
    const std::string file = formats::FileOfTemporary(name);
    const std::optional<ImageName> image = ParseImageName(file.empty() ? name : file);
    if (!file.empty()) {
      // What a crashed run left behind.
      if ((image || IsEndFile(file)) && IsRegularFile(entry.path())) to_remove.push_back(entry);
    } else if (IsEndFile(name)) {
      to_prove.push_back(entry);
    } else if (image) {
      const bool this_run_writes =
          image->digits == digits_ && image->refresh >= 1 && image->refresh <= refresh_limit;
      if (this_run_writes) {
        to_prove.push_back(entry);
      } else if (IsRegularFile(entry.path())) {
        to_remove.push_back(entry);
      }
    }
  }
  if (code) {
    error = "cannot list the output folder " + path.string() + ": " + code.message();
    return false;
  }
  for (const fs::path& output : to_prove) {
    if (!ProveReplaceable(output, error)) return false;
  }
  return RemoveEarlierOutputs(to_remove, error);
}

bool OutputDir::RemoveImagesAfter(uint64_t last, std::string& error) {
  std::error_code code;
  std::vector<fs::path> stale;
  for (const fs::directory_entry& entry : fs::directory_iterator(path_, code)) {
    const std::optional<ImageName> image = ParseImageName(entry.path().filename().string());
    if (image && image->digits == digits_ && image->refresh > last && IsRegularFile(entry.path())) {
      stale.push_back(entry);
    }
  }
  if (code) {
    error = "cannot list the output folder " + path_.string() + ": " + code.message();
    return false;
  }
  return RemoveEarlierOutputs(stale, error);
}

bool OutputDir::WriteFile(const std::string& name, std::span<const uint8_t> bytes,
                          std::string& error) {
  return formats::WriteFileSafely(path_ / name, bytes, error);
}

bool OutputDir::WriteRefresh(uint64_t refresh, std::span<const uint8_t> frame_buffer,
                             const std::array<uint8_t, platform::VgaDac::kBytes>& dac,
                             std::string& error) {
  formats::IndexedImage image;
  image.width = kScreenColumns;
  image.height = kScreenRows;
  image.pixels.assign(frame_buffer.begin(), frame_buffer.end());
  for (size_t i = 0; i < dac.size(); ++i) image.palette[i] = platform::WidenDac(dac[i]);
  // 320 x 200 shown at 4:3: each pixel is 5 wide to 6 high.
  image.aspect = formats::kMonitorPixelAspect;
  std::vector<uint8_t> png;
  if (!formats::EncodeIndexedPng(image, png, error)) return false;
  return WriteFile(RefreshName(refresh), png, error);
}

}  // namespace host
