#include "platform/keyboard.h"

#include <array>

namespace platform {

namespace {

// One key's words; 0 where the BIOS stores nothing for that combination.
struct KeyWords {
  uint16_t normal, shift, ctrl, alt;
};

constexpr uint16_t Word(uint8_t scan, uint8_t character) {
  return static_cast<uint16_t>(scan << 8 | character);
}

// Scan codes of the letters A..Z (set 1, as the BIOS sees them).
constexpr std::array<uint8_t, 26> kLetterScan = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

KeyWords Letter(int n) {
  const uint8_t scan = kLetterScan[n];
  return {Word(scan, 'a' + n), Word(scan, 'A' + n), Word(scan, 1 + n), Word(scan, 0)};
}

KeyWords Digit(int d) {
  // Keys 1..9, 0 sit on scan codes 0x02..0x0B; Alt+1..Alt+0 give 0x78..0x81.
  static constexpr char kShifted[] = ")!@#$%^&*(";
  const uint8_t scan = d == 0 ? 0x0B : 0x01 + d;
  const uint16_t ctrl = d == 2 ? Word(0x03, 0x00) : d == 6 ? Word(0x07, 0x1E) : 0;
  const uint8_t alt_scan = d == 0 ? 0x81 : 0x77 + d;
  return {Word(scan, '0' + d), Word(scan, kShifted[d]), ctrl, Word(alt_scan, 0)};
}

// F1..F10 are scan codes 0x3B..0x44 with Shift 0x54.., Ctrl 0x5E.., Alt 0x68..; F11 and F12
// are the AT BIOS's extended 0x85/0x86 with Shift 0x87/0x88, Ctrl 0x89/0x8A, Alt 0x8B/0x8C.
KeyWords Function(int n) {
  if (n <= 10) {
    const uint8_t i = n - 1;
    return {Word(0x3B + i, 0), Word(0x54 + i, 0), Word(0x5E + i, 0), Word(0x68 + i, 0)};
  }
  const uint8_t i = n - 11;
  return {Word(0x85 + i, 0), Word(0x87 + i, 0), Word(0x89 + i, 0), Word(0x8B + i, 0)};
}

std::optional<KeyWords> Words(PcKey key) {
  const int k = static_cast<int>(key);
  if (key >= PcKey::kA && key <= PcKey::kZ) return Letter(k - static_cast<int>(PcKey::kA));
  if (key >= PcKey::k0 && key <= PcKey::k9) return Digit(k - static_cast<int>(PcKey::k0));
  if (key >= PcKey::kF1 && key <= PcKey::kF12) {
    return Function(k - static_cast<int>(PcKey::kF1) + 1);
  }
  switch (key) {
    // clang-format off
    //                                normal             shift              ctrl               alt
    case PcKey::kMinus:        return {{Word(0x0C, '-'),  Word(0x0C, '_'),  Word(0x0C, 0x1F), Word(0x82, 0)}};
    case PcKey::kEquals:       return {{Word(0x0D, '='),  Word(0x0D, '+'),  0,                Word(0x83, 0)}};
    case PcKey::kLeftBracket:  return {{Word(0x1A, '['),  Word(0x1A, '{'),  Word(0x1A, 0x1B), Word(0x1A, 0)}};
    case PcKey::kRightBracket: return {{Word(0x1B, ']'),  Word(0x1B, '}'),  Word(0x1B, 0x1D), Word(0x1B, 0)}};
    case PcKey::kSemicolon:    return {{Word(0x27, ';'),  Word(0x27, ':'),  0,                Word(0x27, 0)}};
    case PcKey::kApostrophe:   return {{Word(0x28, '\''), Word(0x28, '"'),  0,                Word(0x28, 0)}};
    case PcKey::kGrave:        return {{Word(0x29, '`'),  Word(0x29, '~'),  0,                Word(0x29, 0)}};
    case PcKey::kBackslash:    return {{Word(0x2B, '\\'), Word(0x2B, '|'),  Word(0x2B, 0x1C), Word(0x2B, 0)}};
    case PcKey::kComma:        return {{Word(0x33, ','),  Word(0x33, '<'),  0,                Word(0x33, 0)}};
    case PcKey::kPeriod:       return {{Word(0x34, '.'),  Word(0x34, '>'),  0,                Word(0x34, 0)}};
    case PcKey::kSlash:        return {{Word(0x35, '/'),  Word(0x35, '?'),  0,                Word(0x35, 0)}};
    case PcKey::kSpace:        return {{Word(0x39, ' '),  Word(0x39, ' '),  Word(0x39, ' '),  Word(0x39, ' ')}};
    case PcKey::kEnter:        return {{Word(0x1C, 0x0D), Word(0x1C, 0x0D), Word(0x1C, 0x0A), Word(0x1C, 0)}};
    case PcKey::kEscape:       return {{Word(0x01, 0x1B), Word(0x01, 0x1B), Word(0x01, 0x1B), Word(0x01, 0)}};
    case PcKey::kBackspace:    return {{Word(0x0E, 0x08), Word(0x0E, 0x08), Word(0x0E, 0x7F), Word(0x0E, 0)}};
    case PcKey::kTab:          return {{Word(0x0F, 0x09), Word(0x0F, 0),    Word(0x94, 0),    Word(0xA5, 0)}};
    // The grey cursor block: Shift changes nothing (Num Lock is off); Alt gives the AT BIOS's
    // extended codes 0x97..0xA3.
    case PcKey::kHome:         return {{Word(0x47, 0),    Word(0x47, 0),    Word(0x77, 0),    Word(0x97, 0)}};
    case PcKey::kUp:           return {{Word(0x48, 0),    Word(0x48, 0),    Word(0x8D, 0),    Word(0x98, 0)}};
    case PcKey::kPageUp:       return {{Word(0x49, 0),    Word(0x49, 0),    Word(0x84, 0),    Word(0x99, 0)}};
    case PcKey::kLeft:         return {{Word(0x4B, 0),    Word(0x4B, 0),    Word(0x73, 0),    Word(0x9B, 0)}};
    case PcKey::kRight:        return {{Word(0x4D, 0),    Word(0x4D, 0),    Word(0x74, 0),    Word(0x9D, 0)}};
    case PcKey::kEnd:          return {{Word(0x4F, 0),    Word(0x4F, 0),    Word(0x75, 0),    Word(0x9F, 0)}};
    case PcKey::kDown:         return {{Word(0x50, 0),    Word(0x50, 0),    Word(0x91, 0),    Word(0xA0, 0)}};
    case PcKey::kPageDown:     return {{Word(0x51, 0),    Word(0x51, 0),    Word(0x76, 0),    Word(0xA1, 0)}};
    case PcKey::kInsert:       return {{Word(0x52, 0),    Word(0x52, 0),    Word(0x92, 0),    Word(0xA2, 0)}};
    case PcKey::kDelete:       return {{Word(0x53, 0),    Word(0x53, 0),    Word(0x93, 0),    Word(0xA3, 0)}};
    // The keypad with Num Lock off: cursor keys; Shift gives the digits. Alt+keypad digits
    // compose a character code in the BIOS and store nothing by themselves.
    case PcKey::kKeypad7:      return {{Word(0x47, 0),    Word(0x47, '7'),  Word(0x77, 0),    0}};
    case PcKey::kKeypad8:      return {{Word(0x48, 0),    Word(0x48, '8'),  Word(0x8D, 0),    0}};
    case PcKey::kKeypad9:      return {{Word(0x49, 0),    Word(0x49, '9'),  Word(0x84, 0),    0}};
    case PcKey::kKeypad4:      return {{Word(0x4B, 0),    Word(0x4B, '4'),  Word(0x73, 0),    0}};
    case PcKey::kKeypad5:      return {{Word(0x4C, 0),    Word(0x4C, '5'),  Word(0x8F, 0),    0}};
    case PcKey::kKeypad6:      return {{Word(0x4D, 0),    Word(0x4D, '6'),  Word(0x74, 0),    0}};
    case PcKey::kKeypad1:      return {{Word(0x4F, 0),    Word(0x4F, '1'),  Word(0x75, 0),    0}};
    case PcKey::kKeypad2:      return {{Word(0x50, 0),    Word(0x50, '2'),  Word(0x91, 0),    0}};
    case PcKey::kKeypad3:      return {{Word(0x51, 0),    Word(0x51, '3'),  Word(0x76, 0),    0}};
    case PcKey::kKeypad0:      return {{Word(0x52, 0),    Word(0x52, '0'),  Word(0x92, 0),    0}};
    case PcKey::kKeypadPeriod: return {{Word(0x53, 0),    Word(0x53, '.'),  Word(0x93, 0),    0}};
    case PcKey::kKeypadPlus:   return {{Word(0x4E, '+'),  Word(0x4E, '+'),  Word(0x90, 0),    Word(0x4E, 0)}};
    case PcKey::kKeypadMinus:  return {{Word(0x4A, '-'),  Word(0x4A, '-'),  Word(0x8E, 0),    Word(0x4A, 0)}};
    case PcKey::kKeypadMultiply: return {{Word(0x37, '*'), Word(0x37, '*'), Word(0x96, 0),    Word(0x37, 0)}};
    // Function 0x00 hands the keypad's / and Enter out with the main block's scan codes.
    case PcKey::kKeypadDivide: return {{Word(0x35, '/'),  Word(0x35, '/'),  Word(0x95, 0),    Word(0xA4, 0)}};
    case PcKey::kKeypadEnter:  return {{Word(0x1C, 0x0D), Word(0x1C, 0x0D), Word(0x1C, 0x0A), Word(0xA6, 0)}};
    // clang-format on
    default:
      return std::nullopt;  // Shift, Ctrl, Alt and the lock keys
  }
}

}  // namespace

std::optional<uint16_t> BiosKeyWord(PcKey key, KeyModifiers modifiers) {
  const std::optional<KeyWords> words = Words(key);
  if (!words) return std::nullopt;
  const uint16_t word = modifiers.alt     ? words->alt
                        : modifiers.ctrl  ? words->ctrl
                        : modifiers.shift ? words->shift
                                          : words->normal;
  if (word == 0) return std::nullopt;
  return word;
}

}  // namespace platform
