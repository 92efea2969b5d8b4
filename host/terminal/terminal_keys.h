// Bytes from a terminal in raw mode as the emulated PC's keyboard sees them.
//
// Printable ASCII, the control characters, ESC-prefixed Alt combinations and the xterm, VT220
// and Linux console sequences for the cursor, editing and function keys (with their modifier
// parameters) become BIOS key words. Ctrl-C (byte 3) is the terminal's break key and becomes a
// Ctrl-Break, as the interrupt key of a terminal should. Other characters in UTF-8 become the
// code page 437 character with scan code 0, as the BIOS stores a character typed by its code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct TerminalKey {
  enum class Kind : uint8_t { kKeyWord, kCtrlBreak };
  Kind kind = Kind::kKeyWord;
  uint16_t key_word = 0;
  bool operator==(const TerminalKey&) const = default;
};

class TerminalKeyDecoder {
 public:
  // Adds bytes read from the terminal and returns the keys that they complete.
  std::vector<TerminalKey> Feed(std::string_view bytes);
  // No byte has come for a while: a lone ESC is the Escape key, an unfinished sequence is
  // dropped. Returns the keys this completes.
  std::vector<TerminalKey> Flush();
  // Whether bytes wait for more (the caller then flushes after a short pause).
  bool Pending() const { return !pending_.empty(); }

 private:
  // Decodes one key from the front of pending_: bytes used (0 = needs more bytes).
  size_t DecodeOne(std::vector<TerminalKey>& keys, bool at_end);

  std::string pending_;
};

}  // namespace host
