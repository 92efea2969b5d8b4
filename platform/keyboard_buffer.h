// The BIOS keyboard buffer in the BIOS data area: a ring of 16 key words at 0040:001E..003D
// with its head (next word to read, 0040:001A) and tail (next free slot, 0040:001C) as offsets
// from 0040:0000. Head equal to tail means empty; one slot always stays free, so it holds 15
// keys, and a key that arrives while 15 wait is dropped (the real BIOS beeps).
// The buffer lives in emulated memory, so a program that reads the BIOS data area sees it.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/memory.h"

namespace platform {

class KeyboardBuffer {
 public:
  explicit KeyboardBuffer(PcMemory& memory) : memory_(memory) {}

  void PowerOn();                // empty buffer, start and end offsets
  bool Push(uint16_t key_word);  // false when full: the key is dropped
  std::optional<uint16_t> Peek() const;
  std::optional<uint16_t> Pop();
  int Count() const;

 private:
  static uint16_t Next(uint16_t offset) {
    offset += 2;
    return offset == kKeyboardBufferEnd ? kKeyboardBufferStart : offset;
  }

  PcMemory& memory_;
};

}  // namespace platform
