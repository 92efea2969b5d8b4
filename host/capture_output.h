// intro-capture's output folder: the refresh images, the text screen, and the rule that every
// file appears complete or not at all (written under a temporary name, then renamed).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace host {

inline constexpr int kScreenColumns = 320;
inline constexpr int kScreenRows = 200;

class OutputDir {
 public:
  // Creates the folder when it is missing, proves that a file can be written there, and removes
  // the outputs of an earlier run (refresh-NNNNN.png, text.txt, audio.wav, opl.vgm) so that
  // nothing stale stands among the new images. False, with a reason, when the folder is unusable.
  bool Prepare(const std::filesystem::path& path, std::string& error);

  // Writes `name` in the folder through formats/safe_output.h: under a temporary name, then
  // renamed into place. False, with "PATH: REASON".
  bool WriteFile(const std::string& name, std::span<const uint8_t> bytes, std::string& error);

  // refresh-NNNNN.png: the frame buffer with the DAC as its palette, 5:6 pixel aspect.
  bool WriteRefresh(uint64_t refresh, std::span<const uint8_t> frame_buffer,
                    const std::array<uint8_t, 768>& dac, std::string& error);

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// "refresh-00042.png"
std::string RefreshFileName(uint64_t refresh);

}  // namespace host
