// intro-capture's output folder: the refresh images, the files written at the end, and what an
// earlier run left there. Every file goes through the safe writer (formats/safe_output.h), so a
// file appears complete or not at all, an existing file keeps its mode, a symlink is followed and
// a FIFO or a device is written in place. Only regular files that a capture makes (by their
// names) are ever removed.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "platform/vga_dac.h"

namespace host {

inline constexpr int kScreenColumns = platform::kGraphicsColumns;
inline constexpr int kScreenRows = platform::kGraphicsRows;

// The fewest digits of a refresh image's number: refresh-00042.png.
inline constexpr int kRefreshDigits = 5;

class OutputDir {
 public:
  // The files written once the run has ended, after the images.
  static constexpr std::array<const char*, 3> kEndFiles = {"text.txt", "audio.wav", "opl.vgm"};

  // Creates the folder when it is missing (a dangling symlink's target, as for any output),
  // proves that a file can be written there, and that every output already there can be
  // replaced (a folder of an output's name is refused with its name). Then removes the images of
  // an earlier run that this one, at most `refresh_limit` refreshes long, cannot overwrite, and
  // the temporaries a crashed run left. False, with a reason, when the folder is unusable; then
  // nothing in it has changed.
  bool Prepare(const std::filesystem::path& path, uint64_t refresh_limit, std::string& error);

  // Writes `name` in the folder through the safe writer. False, with "PATH: REASON".
  bool WriteFile(const std::string& name, std::span<const uint8_t> bytes, std::string& error);

  // The image of `refresh`: the frame buffer with the DAC as its palette, 5:6 pixel aspect.
  bool WriteRefresh(uint64_t refresh, std::span<const uint8_t> frame_buffer,
                    const std::array<uint8_t, platform::VgaDac::kBytes>& dac, std::string& error);

  // Removes the images of an earlier run numbered after `last`, the run's last refresh, so that
  // none stands among this run's. False, with a reason, when one cannot be removed.
  bool RemoveImagesAfter(uint64_t last, std::string& error);

  // The image's name in this folder: as many digits as the limit needs, at least five, so that
  // the names sort in refresh order.
  std::string RefreshName(uint64_t refresh) const;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  int digits_ = kRefreshDigits;
};

// "refresh-00042.png": `refresh` with at least `digits` digits.
std::string RefreshFileName(uint64_t refresh, int digits = kRefreshDigits);
// The digits that make every refresh up to `refresh_limit` sort by name: at least five.
int RefreshDigits(uint64_t refresh_limit);

}  // namespace host
