// The 1 MiB real-mode address space and the fixed places in it that the machine uses.
//
//   0000:0000  interrupt vector table: vector n at 4n, offset word then segment word
//   0040:0000  BIOS data area (linear 0x400):
//              0x41A head, 0x41C tail of the keyboard ring buffer (offsets from 0x400)
//              0x41E..0x43D the ring buffer itself, 16 key words
//              0x449 video mode, 0x44A columns, 0x450 cursor column and row of page 0
//              0x46C timer tick count (dword), 0x470 midnight flag
//              0x471 bit 7: Ctrl-Break has been pressed
//              0x480, 0x482 start and end offsets of the keyboard buffer
//   A000:0000  mode 0x13 frame buffer, 320 x 200, one byte per pixel
//   B800:0000  colour text screen, 80 x 25 x (character, attribute)
//   F000:FEA5  the BIOS timer handler's entry (a registered routine)
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace platform {

inline constexpr uint32_t kMemorySize = 0x10'0000;

inline constexpr uint32_t kBdaBase = 0x400;
inline constexpr uint32_t kBdaKeyboardHead = 0x41A;
inline constexpr uint32_t kBdaKeyboardTail = 0x41C;
inline constexpr uint16_t kKeyboardBufferStart = 0x1E;  // offsets from 0040:0000
inline constexpr uint16_t kKeyboardBufferEnd = 0x3E;
inline constexpr uint32_t kBdaVideoMode = 0x449;
inline constexpr uint32_t kBdaColumns = 0x44A;
inline constexpr uint32_t kBdaCursorColumn = 0x450;
inline constexpr uint32_t kBdaCursorRow = 0x451;
inline constexpr uint32_t kBdaTickCount = 0x46C;
inline constexpr uint32_t kBdaMidnightFlag = 0x470;
inline constexpr uint32_t kBdaBreakFlag = 0x471;
inline constexpr uint8_t kBreakFlagBit = 0x80;
inline constexpr uint32_t kBdaKeyboardBufferStart = 0x480;
inline constexpr uint32_t kBdaKeyboardBufferEnd = 0x482;

inline constexpr uint32_t kFrameBufferBase = 0xA'0000;
inline constexpr uint8_t kGraphicsMode = 0x13;  // the frame buffer's mode
inline constexpr int kGraphicsColumns = 320;
inline constexpr int kGraphicsRows = 200;
inline constexpr uint32_t kFrameBufferSize = kGraphicsColumns * kGraphicsRows;  // one byte a pixel
inline constexpr uint32_t kTextScreenBase = 0xB'8000;
inline constexpr uint32_t kTextColumns = 80;
inline constexpr uint32_t kTextRows = 25;
inline constexpr uint32_t kTextScreenSize = kTextColumns * kTextRows * 2;
inline constexpr uint32_t kTextMemorySize = 0x8000;  // B800:0000..B800:7FFF

class PcMemory {
 public:
  PcMemory() : bytes_(kMemorySize, 0) {}

  static constexpr uint32_t Linear(uint16_t segment, uint16_t offset) {
    return uint32_t{segment} * 16 + offset;
  }

  // `size` bytes from `linear`; a range that leaves the megabyte is a machine fault.
  std::span<uint8_t> Span(uint32_t linear, uint32_t size);
  std::span<const uint8_t> Span(uint32_t linear, uint32_t size) const;

  uint8_t Byte(uint32_t linear) const { return bytes_.at(linear); }
  void SetByte(uint32_t linear, uint8_t value) { bytes_.at(linear) = value; }
  // Little-endian words and dwords, as the 8086 stores them.
  uint16_t Word(uint32_t linear) const;
  void SetWord(uint32_t linear, uint16_t value);
  uint32_t Dword(uint32_t linear) const;
  void SetDword(uint32_t linear, uint32_t value);

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace platform
