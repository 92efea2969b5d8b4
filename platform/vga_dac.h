// The VGA's colour look-up table (DAC): 256 entries of 6-bit red, green and blue.
//
//   3C7h (W)  read index: the entry that the next three 3C9h reads return; R, G, B order
//   3C7h (R)  DAC state: 0x03 after a read index was written, 0x00 after a write index
//   3C8h (W)  write index: the entry that the next three 3C9h writes fill; R, G, B order
//   3C8h (R)  the write index
//   3C9h (RW) data: one colour component per access. After the third component (blue) the
//             index moves to the next entry, 255 wrapping to 0. A write stores its entry only
//             when the blue component arrives, as the real DAC latches all three. Components
//             are 6 bits: bits 6-7 of a written value are dropped, reads return 0..63.
// Writing either index restarts the component count at red, as on real VGA.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace platform {

// A 6-bit component as the monitor shows it, widened to 8 bits: (v << 2) | (v >> 4), so 63 is
// full white; bits 6-7, which the DAC drops, are ignored.
constexpr uint8_t WidenDac(uint8_t value) {
  value &= 0x3F;
  return static_cast<uint8_t>((value << 2) | (value >> 4));
}

class VgaDac {
 public:
  static constexpr int kEntries = 256;
  static constexpr int kBytes = 3 * kEntries;  // R, G, B per entry

  void WriteReadIndex(uint8_t index);
  void WriteWriteIndex(uint8_t index);
  uint8_t ReadState() const { return read_mode_ ? 0x03 : 0x00; }
  uint8_t ReadWriteIndex() const { return write_index_; }
  uint8_t ReadData();
  void WriteData(uint8_t value);

  // BIOS access (interrupt 0x10 function 0x1012, mode set): entries from `first`, wrapping.
  void SetEntries(uint8_t first, std::span<const uint8_t> rgb);
  const std::array<uint8_t, 3 * kEntries>& Entries() const { return rgb_; }

 private:
  std::array<uint8_t, 3 * kEntries> rgb_{};
  uint8_t read_index_ = 0;
  uint8_t write_index_ = 0;
  uint8_t component_ = 0;  // 0 red, 1 green, 2 blue
  bool read_mode_ = false;
  std::array<uint8_t, 3> pending_{};  // components written so far for write_index_
};

}  // namespace platform
