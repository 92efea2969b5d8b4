/*
 * Turns the byte stream of a terminal into BIOS key words and break keys. Feed and Flush both run
 * DecodeOne over the front of the pending bytes and erase what it used; Feed stops where a
 * sequence is incomplete and keeps the rest for the next call, while Flush settles it as it
 * stands. DecodeOne picks the kind of input by its first one or two bytes, the small tables name
 * the PC key, and Emit asks the platform for the key's word.
 */
#include "host/terminal/terminal_keys.h"

#include "host/code_page_437.h"
#include "platform/keyboard.h"

namespace host {

using platform::KeyModifiers;
using platform::PcKey;

namespace {

constexpr char kEscape = 0x1B;

// A key and the modifiers held with it, before the BIOS key word is looked up.
struct Mapped {
  PcKey key;
  KeyModifiers modifiers;
};

// A printable ASCII character as the US PC keyboard types it.
std::optional<Mapped> ForAscii(char c) {
  // The sums rely on PcKey listing kA to kZ without gaps, and k0 to k9 likewise: 'c' is kA + 2.
  if (c >= 'a' && c <= 'z')
    return Mapped{static_cast<PcKey>(static_cast<int>(PcKey::kA) + (c - 'a')), {}};
  if (c >= 'A' && c <= 'Z') {
    return Mapped{static_cast<PcKey>(static_cast<int>(PcKey::kA) + (c - 'A')), {.shift = true}};
  }
  if (c >= '0' && c <= '9')
    return Mapped{static_cast<PcKey>(static_cast<int>(PcKey::k0) + (c - '0')), {}};
  struct Punctuation {
    char plain;
    char shifted;
    PcKey key;
  };
  static constexpr Punctuation kPunctuation[] = {
      {'-', '_', PcKey::kMinus},       {'=', '+', PcKey::kEquals},
      {'[', '{', PcKey::kLeftBracket}, {']', '}', PcKey::kRightBracket},
      {';', ':', PcKey::kSemicolon},   {'\'', '"', PcKey::kApostrophe},
      {'`', '~', PcKey::kGrave},       {'\\', '|', PcKey::kBackslash},
      {',', '<', PcKey::kComma},       {'.', '>', PcKey::kPeriod},
      {'/', '?', PcKey::kSlash},
  };
  for (const Punctuation& p : kPunctuation) {
    if (c == p.plain) return Mapped{p.key, {}};
    if (c == p.shifted) return Mapped{p.key, {.shift = true}};
  }
  // The index is the digit whose key carries the sign: '#' stands at 3, so it is Shift+3.
  static constexpr char kShiftedDigits[] = ")!@#$%^&*(";
  for (int d = 0; d < 10; ++d) {
    if (c == kShiftedDigits[d]) {
      return Mapped{static_cast<PcKey>(static_cast<int>(PcKey::k0) + d), {.shift = true}};
    }
  }
  if (c == ' ') return Mapped{PcKey::kSpace, {}};
  return std::nullopt;
}

// A control character (0x00..0x1F, 0x7F) as the key that types it.
std::optional<Mapped> ForControl(char c) {
  // The single cases come before the range below because Tab, Enter and line feed also lie in
  // 0x01..0x1A, where they would become Ctrl+I, Ctrl+M and Ctrl+J.
  switch (c) {
    case 0x09:
      return Mapped{PcKey::kTab, {}};
    case 0x0D:
      return Mapped{PcKey::kEnter, {}};
    case 0x0A:
      return Mapped{PcKey::kEnter, {.ctrl = true}};
    case 0x1B:
      return Mapped{PcKey::kEscape, {}};
    case 0x7F:
      return Mapped{PcKey::kBackspace, {}};
    case 0x00:
      return Mapped{PcKey::k2, {.ctrl = true}};
    case 0x1C:
      return Mapped{PcKey::kBackslash, {.ctrl = true}};
    case 0x1D:
      return Mapped{PcKey::kRightBracket, {.ctrl = true}};
    case 0x1E:
      return Mapped{PcKey::k6, {.ctrl = true}};
    case 0x1F:
      return Mapped{PcKey::kMinus, {.ctrl = true}};
    default:
      break;
  }
  if (c >= 0x01 && c <= 0x1A) {
    // 0x01 is Ctrl+A and 0x1A is Ctrl+Z; 0x08 therefore gives Ctrl+H, not Backspace.
    return Mapped{static_cast<PcKey>(static_cast<int>(PcKey::kA) + (c - 1)), {.ctrl = true}};
  }
  return std::nullopt;
}

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl).
KeyModifiers FromParameter(int parameter) {
  // A parameter of 0 (none sent) or 1 means no modifier; 6 gives bits 5, Shift and Ctrl.
  const int bits = parameter > 1 ? parameter - 1 : 0;
  return {.shift = (bits & 1) != 0, .ctrl = (bits & 4) != 0, .alt = (bits & 2) != 0};
}

// CSI/SS3 final letters: cursor keys, Home, End, F1..F4.
std::optional<PcKey> ForFinalLetter(char final) {
  // The introducer is not passed in, so ESC [ P and ESC O P both give F1.
  switch (final) {
    case 'A':
      return PcKey::kUp;
    case 'B':
      return PcKey::kDown;
    case 'C':
      return PcKey::kRight;
    case 'D':
      return PcKey::kLeft;
    case 'H':
      return PcKey::kHome;
    case 'F':
      return PcKey::kEnd;
    case 'E':
      return PcKey::kKeypad5;
    case 'P':
      return PcKey::kF1;
    case 'Q':
      return PcKey::kF2;
    case 'R':
      return PcKey::kF3;
    case 'S':
      return PcKey::kF4;
    case 'M':
      return PcKey::kKeypadEnter;
    default:
      return std::nullopt;
  }
}

// VT220 "ESC [ n ~" numbers.
std::optional<PcKey> ForTildeNumber(int number) {
  // Home and End have two numbers each, as terminals differ; 16 and 22 are gaps in the numbering
  // and give no key.
  switch (number) {
    case 1:
    case 7:
      return PcKey::kHome;
    case 2:
      return PcKey::kInsert;
    case 3:
      return PcKey::kDelete;
    case 4:
    case 8:
      return PcKey::kEnd;
    case 5:
      return PcKey::kPageUp;
    case 6:
      return PcKey::kPageDown;
    case 11:
      return PcKey::kF1;
    case 12:
      return PcKey::kF2;
    case 13:
      return PcKey::kF3;
    case 14:
      return PcKey::kF4;
    case 15:
      return PcKey::kF5;
    case 17:
      return PcKey::kF6;
    case 18:
      return PcKey::kF7;
    case 19:
      return PcKey::kF8;
    case 20:
      return PcKey::kF9;
    case 21:
      return PcKey::kF10;
    case 23:
      return PcKey::kF11;
    case 24:
      return PcKey::kF12;
    default:
      return std::nullopt;
  }
}

void Emit(std::vector<TerminalKey>& keys, std::optional<Mapped> mapped, bool extra_alt = false) {
  if (!mapped) return;
  KeyModifiers modifiers = mapped->modifiers;
  modifiers.alt = modifiers.alt || extra_alt;
  // A combination for which the BIOS has no key word is dropped without a trace; its bytes still
  // count as used.
  if (std::optional<uint16_t> word = platform::BiosKeyWord(mapped->key, modifiers)) {
    keys.push_back({TerminalKey::Kind::kKeyWord, *word});
  }
}

// Length of the UTF-8 sequence that `lead` starts (1 for a stray continuation byte).
size_t Utf8Length(unsigned char lead) {
  // Tested from the longest down, since a longer sequence's lead byte also passes the lower
  // bounds.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::vector<TerminalKey> TerminalKeyDecoder::Feed(std::string_view bytes) {
  pending_.append(bytes);
  std::vector<TerminalKey> keys;
  while (!pending_.empty()) {
    const size_t used = DecodeOne(keys, false);
    // The front is incomplete: it stays in pending_, and more bytes are appended behind it.
    if (used == 0) break;
    pending_.erase(0, used);
  }
  return keys;
}

// Each pass removes at least one byte, so the loop ends and Pending is false afterwards. Whole
// keys behind a lone ESC or a dropped piece cannot be left over either.
std::vector<TerminalKey> TerminalKeyDecoder::Flush() {
  std::vector<TerminalKey> keys;
  while (!pending_.empty()) {
    size_t used = DecodeOne(keys, true);
    if (used == 0) used = pending_.size();  // an unfinished sequence: dropped
    pending_.erase(0, used);
  }
  return keys;
}

size_t TerminalKeyDecoder::DecodeOne(std::vector<TerminalKey>& keys, bool at_end) {
  // A view into pending_, which must not change while this runs: the callers erase only after the
  // return.
  const std::string_view in = pending_;
  const char first = in[0];
  // Must come before ForControl, which would make byte 3 an ordinary Ctrl+C.
  if (first == 0x03) {
    keys.push_back({TerminalKey::Kind::kCtrlBreak});
    return 1;
  }
  if (first != kEscape) {
    const unsigned char lead = static_cast<unsigned char>(first);
    if (lead < 0x80) {
      Emit(keys, lead < 0x20 || lead == 0x7F ? ForControl(first) : ForAscii(first));
      return 1;
    }
    const size_t length = Utf8Length(lead);
    if (in.size() < length) return at_end ? in.size() : 0;
    // The mask keeps the lead byte's payload: 5, 4 or 3 bits for lengths 2, 3 and 4. For C3 A9, C3
    // leaves 3, and 3 << 6 | 0x29 is 0xE9, an e with an acute accent.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) code = code << 6 | (in[i] & 0x3F);
    if (std::optional<uint8_t> character = Cp437FromUnicode(code)) {
      // The character sits in the low byte; the high byte, the scan code, stays 0.
      keys.push_back({TerminalKey::Kind::kKeyWord, *character});
    }
    return length;
  }

  // ESC: alone, Alt+key, or the start of a sequence.
  if (in.size() == 1) {
    // Nothing yet tells the Escape key from a sequence's start: only the pause, reported by Flush,
    // does.
    if (!at_end) return 0;
    Emit(keys, ForControl(kEscape));
    return 1;
  }
  const char second = in[1];
  if (second == '[' || second == 'O') {
    // ESC [ params final, ESC O final; the Linux console's F1..F5 are ESC [ [ A..E.
    size_t i = 2;
    if (second == '[' && i < in.size() && in[i] == '[') {
      // The letter is still to come. Once there, ESC [ [ C gives F3, and a letter outside A..E is
      // used up without a key.
      if (in.size() < 4) return at_end ? in.size() : 0;
      const char letter = in[3];
      if (letter >= 'A' && letter <= 'E') {
        Emit(keys, Mapped{static_cast<PcKey>(static_cast<int>(PcKey::kF1) + (letter - 'A')), {}});
      }
      return 4;
    }
    // The key's number and its modifiers; later parameters are skipped. ESC [ 1 ; 5 C gives {1,
    // 5}, Ctrl+Right, and ESC [ 3 ~ gives {3, 0}, plain Delete.
    int parameters[2] = {0, 0};
    int count = 0;
    while (i < in.size() && ((in[i] >= '0' && in[i] <= '9') || in[i] == ';')) {
      if (in[i] == ';') {
        ++count;
      } else if (count < 2) {
        parameters[count] = parameters[count] * 10 + (in[i] - '0');
      }
      ++i;
    }
    if (i >= in.size()) return at_end ? in.size() : 0;
    const char final = in[i];
    const KeyModifiers modifiers = FromParameter(count >= 1 ? parameters[1] : 0);
    std::optional<PcKey> key = final == '~' ? ForTildeNumber(parameters[0]) : ForFinalLetter(final);
    if (key) Emit(keys, Mapped{*key, modifiers});
    // Used up even when the key is unknown, so that the sequence's characters are not typed as
    // text.
    return i + 1;
  }
  // ESC followed by a key: that key with Alt (xterm's meta-sends-escape).
  if (second == kEscape) {
    Emit(keys, ForControl(kEscape), true);
    return 2;
  }
  const unsigned char byte = static_cast<unsigned char>(second);
  if (byte < 0x80) {
    Emit(keys, byte < 0x20 || byte == 0x7F ? ForControl(second) : ForAscii(second), true);
    return 2;
  }
  // A UTF-8 character follows: only the ESC is used here, as the Escape key, and the next pass
  // decodes the character.
  Emit(keys, ForControl(kEscape));
  return 1;
}

}  // namespace host
