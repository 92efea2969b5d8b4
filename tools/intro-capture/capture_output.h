// intro-capture's output folder: the refresh images, the text screen, and the rule that every
// file appears complete or not at all (written under a temporary name, then renamed).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace intro_capture {

inline constexpr int kScreenColumns = 320;
inline constexpr int kScreenRows = 200;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;

class OutputDir {
 public:
  // Creates the folder when it is missing, proves that a file can be written there, and removes
  // the outputs of an earlier run (refresh-NNNNN.png, text.txt, audio.wav, opl.vgm) so that
  // nothing stale stands among the new images. False, with a reason, when the folder is unusable.
  bool Prepare(const std::filesystem::path& path, std::string& error);

  // Writes `name` in the folder: first under a temporary name, then renamed into place.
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

// A DAC value of 6 bits widened to 8: the top bits repeated below, so 63 becomes 255.
inline uint8_t WidenDacValue(uint8_t value) {
  value &= 0x3F;
  return static_cast<uint8_t>((value << 2) | (value >> 4));
}

// The 80 x 25 text screen (character, attribute pairs) as 25 lines, trailing blanks trimmed, each
// ended by a line feed. A character 0 counts as a blank.
std::string TextScreenLines(std::span<const uint8_t> text_screen);

}  // namespace intro_capture
