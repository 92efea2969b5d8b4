/*
 * Keeps the ring's state wholly in emulated memory and reads head and tail afresh on each call;
 * after PowerOn, Push moves only the tail and Pop only the head.
 */
#include "platform/keyboard_buffer.h"

namespace platform {

void KeyboardBuffer::PowerOn() {
  memory_.SetWord(kBdaKeyboardHead, kKeyboardBufferStart);
  memory_.SetWord(kBdaKeyboardTail, kKeyboardBufferStart);
  memory_.SetWord(kBdaKeyboardBufferStart, kKeyboardBufferStart);
  memory_.SetWord(kBdaKeyboardBufferEnd, kKeyboardBufferEnd);
}

bool KeyboardBuffer::Push(uint16_t key_word) {
  const uint16_t tail = memory_.Word(kBdaKeyboardTail);
  const uint16_t next = Next(tail);
  // With head 0x1E and tail 0x3C, the next tail wraps to 0x1E; storing it would make a full ring
  // look empty.
  if (next == memory_.Word(kBdaKeyboardHead)) return false;
  memory_.SetWord(kBdaBase + tail, key_word);
  memory_.SetWord(kBdaKeyboardTail, next);
  return true;
}

std::optional<uint16_t> KeyboardBuffer::Peek() const {
  const uint16_t head = memory_.Word(kBdaKeyboardHead);
  if (head == memory_.Word(kBdaKeyboardTail)) return std::nullopt;
  return memory_.Word(kBdaBase + head);
}

std::optional<uint16_t> KeyboardBuffer::Pop() {
  const std::optional<uint16_t> word = Peek();
  if (word) memory_.SetWord(kBdaKeyboardHead, Next(memory_.Word(kBdaKeyboardHead)));
  return word;
}

int KeyboardBuffer::Count() const {
  const int head = memory_.Word(kBdaKeyboardHead);
  const int tail = memory_.Word(kBdaKeyboardTail);
  const int size = kKeyboardBufferEnd - kKeyboardBufferStart;
  // Adding size keeps the difference positive once the tail has wrapped: head 0x3A and tail 0x20
  // give (32 - 58 + 32) % 32 = 6 bytes, so 3 keys.
  return ((tail - head + size) % size) / 2;
}

}  // namespace platform
