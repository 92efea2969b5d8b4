// The PC keyboard as the BIOS turns it into key words: scan code << 8 | character code.
//
// Front ends map their host keys to PcKey and post the key word that BiosKeyWord gives. The
// words are the ones the IBM PC/AT BIOS puts into its keyboard buffer for a 101-key keyboard
// with Num Lock and Caps Lock off, as interrupt 0x16 function 0x00 returns them:
//   - letters, digits, punctuation: their ASCII character; Shift gives the shifted character;
//     Ctrl+letter gives 1..26; Alt+letter and Alt+digit give character 0 (Alt+digit with the
//     scan codes 0x78..0x81);
//   - cursor, editing and function keys: character 0 and their scan code, with the BIOS's
//     separate scan codes for Shift, Ctrl and Alt combinations (F1: 0x3B, Shift 0x54, Ctrl 0x5E,
//     Alt 0x68); the grey cursor block gives the words of the keypad's cursor keys;
//   - Shift, Ctrl, Alt and the lock keys alone, and combinations for which the BIOS stores
//     nothing (Ctrl+1, for one): std::nullopt.
// Keys that only the 101-key keyboard has (F11, F12) and the combinations that only its BIOS
// knows (Alt+cursor keys, Ctrl+Up, Alt+Enter, ...) give the words that BIOS stores in its buffer
// (F11: 0x8500). Its function 0x00 would pass over them; here every key the user presses reaches
// the program, so that any key starts what "any key" starts.
// Ctrl-Break is not a key word: the front end calls Machine::PostCtrlBreak.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

enum class PcKey : uint8_t {
  // clang-format off
  kA, kB, kC, kD, kE, kF, kG, kH, kI, kJ, kK, kL, kM,
  kN, kO, kP, kQ, kR, kS, kT, kU, kV, kW, kX, kY, kZ,
  k0, k1, k2, k3, k4, k5, k6, k7, k8, k9,
  kMinus, kEquals, kLeftBracket, kRightBracket, kSemicolon, kApostrophe, kGrave,
  kBackslash, kComma, kPeriod, kSlash,
  kSpace, kEnter, kEscape, kBackspace, kTab,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPageUp, kPageDown, kInsert, kDelete,
  kKeypad0, kKeypad1, kKeypad2, kKeypad3, kKeypad4,
  kKeypad5, kKeypad6, kKeypad7, kKeypad8, kKeypad9,
  kKeypadPeriod, kKeypadPlus, kKeypadMinus, kKeypadMultiply, kKeypadDivide, kKeypadEnter,
  kLeftShift, kRightShift, kLeftCtrl, kRightCtrl, kLeftAlt, kRightAlt,
  kCapsLock, kNumLock, kScrollLock,
  // clang-format on
};

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The BIOS key word for `key` pressed with `modifiers` held; Alt takes precedence over Ctrl,
// and Ctrl over Shift, as in the BIOS's own tables.
std::optional<uint16_t> BiosKeyWord(PcKey key, KeyModifiers modifiers = {});

}  // namespace platform
