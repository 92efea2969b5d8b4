// Host keys to the PC's key words: the SDL window's keys and the terminal's byte sequences.
#include <gtest/gtest.h>

#include "host/terminal/terminal_keys.h"
#include "host/window/sdl_keys.h"

namespace host {
namespace {

using Kind = SdlKeyAction::Kind;

// Checks how host keys become BIOS key words, with the scan code in the high byte and the
// character in the low one. The window side is one ActionForSdlKey call per key, which may also
// give an action for the host itself, such as a screenshot. The terminal side feeds bytes to a
// TerminalKeyDecoder, which keeps unfinished sequences between Feed calls until more bytes
// complete them or Flush marks a pause.
struct SdlCase {
  const char* what;
  SDL_Keycode keycode;
  SDL_Scancode scancode;
  uint16_t modifiers;
  SdlKeyAction expected;
};

TEST(SdlKeys, KeysReachThePcAsBiosWordsAndHostKeysDoNot) {
  // Shift+a is 0x1E41: scan code 0x1E as for plain a, but character 0x41, 'A'. Keys without a
  // character have a zero low byte, as Up does in 0x4800. An expected {} means the key gives
  // nothing. F5 shows how modifiers decide: alone or with Alt it is the PC's, with Ctrl it takes a
  // screenshot, and Ctrl with Alt or Shift toggles recording.
  const SdlCase cases[] = {
      {"a", SDLK_a, SDL_SCANCODE_A, KMOD_NONE, {Kind::kKeyWord, 0x1E61}},
      {"Shift+a", SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT, {Kind::kKeyWord, 0x1E41}},
      {"Ctrl+c is a key, not a break",
       SDLK_c,
       SDL_SCANCODE_C,
       KMOD_LCTRL,
       {Kind::kKeyWord, 0x2E03}},
      // An AZERTY keyboard's A key sits where the US Q is: the meaning wins.
      {"a on AZERTY", SDLK_a, SDL_SCANCODE_Q, KMOD_NONE, {Kind::kKeyWord, 0x1E61}},
      {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, {Kind::kKeyWord, 0x011B}},
      {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, {Kind::kKeyWord, 0x1C0D}},
      {"Up", SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, {Kind::kKeyWord, 0x4800}},
      {"F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, {Kind::kKeyWord, 0x3B00}},
      {"Space", SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, {Kind::kKeyWord, 0x3920}},
      {"Shift alone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, {}},
      {"Ctrl alone", SDLK_RCTRL, SDL_SCANCODE_RCTRL, KMOD_RCTRL, {}},
      {"Alt alone", SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT, {}},
      {"Caps Lock", SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, KMOD_NONE, {}},
      {"a key the PC lacks", SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY, KMOD_NONE, {}},
      {"Alt+Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, {Kind::kToggleFullscreen}},
      {"F11", SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE, {Kind::kToggleFullscreen}},
      {"Ctrl+F5", SDLK_F5, SDL_SCANCODE_F5, KMOD_RCTRL, {Kind::kScreenshot}},
      {"Ctrl+Alt+F5",
       SDLK_F5,
       SDL_SCANCODE_F5,
       uint16_t(KMOD_LCTRL | KMOD_RALT),
       {Kind::kToggleRecording}},
      {"Ctrl+Shift+F5",
       SDLK_F5,
       SDL_SCANCODE_F5,
       uint16_t(KMOD_RCTRL | KMOD_LSHIFT),
       {Kind::kToggleRecording}},
      {"Alt+F5 is the PC's", SDLK_F5, SDL_SCANCODE_F5, KMOD_LALT, {Kind::kKeyWord, 0x6C00}},
      {"F5 alone is the PC's", SDLK_F5, SDL_SCANCODE_F5, KMOD_NONE, {Kind::kKeyWord, 0x3F00}},
      {"Ctrl+Pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_LCTRL, {Kind::kCtrlBreak}},
  };
  for (const SdlCase& c : cases) {
    EXPECT_EQ(ActionForSdlKey(c.keycode, c.scancode, c.modifiers), c.expected) << c.what;
  }
}

// Builds plain key words only; the Ctrl+C case spells out its kCtrlBreak entry because that is
// another kind.
std::vector<TerminalKey> Words(std::initializer_list<uint16_t> words) {
  std::vector<TerminalKey> keys;
  for (uint16_t word : words) keys.push_back({TerminalKey::Kind::kKeyWord, word});
  return keys;
}

TEST(TerminalKeys, BytesAndSequencesBecomeBiosWords) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<TerminalKey> expected;
  };
  // In xterm's sequences the number after the semicolon is 1 plus the modifier bits: 5 is 1 + 4
  // for Ctrl, so Up turns from 0x4800 into 0x8D00, and 2 is 1 + 1 for Shift, so F1 turns from
  // 0x3B00 into 0x5400. Byte 0x7F is Backspace here, while Delete arrives as a sequence.
  const Case cases[] = {
      {"letters and shift", "aA", Words({0x1E61, 0x1E41})},
      {"shifted digit and punctuation", "!?", Words({0x0221, 0x353F})},
      {"enter, tab, backspace", "\r\t\x7f", Words({0x1C0D, 0x0F09, 0x0E08})},
      {"ctrl+a", "\x01", Words({0x1E01})},
      {"cursor keys", "\x1b[A\x1b[D", Words({0x4800, 0x4B00})},
      {"application cursor mode", "\x1bOB", Words({0x5000})},
      {"F1 (SS3) and F5 (VT220)", "\x1bOP\x1b[15~", Words({0x3B00, 0x3F00})},
      {"F12, Delete, Page Down", "\x1b[24~\x1b[3~\x1b[6~", Words({0x8600, 0x5300, 0x5100})},
      {"Ctrl+Up (xterm modifiers)", "\x1b[1;5A", Words({0x8D00})},
      {"Shift+F1 (xterm modifiers)", "\x1b[1;2P", Words({0x5400})},
      {"Alt+x (meta sends escape)", "\x1bx", Words({0x2D00})},
      {"Linux console F1", "\x1b[[A", Words({0x3B00})},
      {"e acute: code page 437 0x82, scan code 0", "\xc3\xa9", Words({0x0082})},
      {"a character the code page lacks", "\xe2\x82\xac", {}},
      {"ctrl+c is the break key", "\x03", {{TerminalKey::Kind::kCtrlBreak, 0}}},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh decoder, so bytes held back by one cannot change the next.
    TerminalKeyDecoder decoder;
    std::vector<TerminalKey> keys = decoder.Feed(c.bytes);
    // Flush hands out whatever Feed was still holding, so its keys go after those already decoded.
    const std::vector<TerminalKey> flushed = decoder.Flush();
    keys.insert(keys.end(), flushed.begin(), flushed.end());
    EXPECT_EQ(keys, c.expected) << c.what;
  }
}

TEST(TerminalKeys, EscapeAloneWaitsForThePauseAndSplitSequencesJoin) {
  TerminalKeyDecoder decoder;
  // ESC alone: maybe the start of a sequence, so nothing until the pause.
  EXPECT_TRUE(decoder.Feed("\x1b").empty());
  // Pending says that bytes are being held, which is when a Flush at the pause has something to
  // settle.
  EXPECT_TRUE(decoder.Pending());
  EXPECT_EQ(decoder.Flush(), Words({0x011B}));
  // A sequence split over two reads is one key.
  EXPECT_TRUE(decoder.Feed("\x1b[").empty());
  // The held ESC [ and this B make the Down key, 0x5000, not a letter B.
  EXPECT_EQ(decoder.Feed("B"), Words({0x5000}));
  // A UTF-8 character split over two reads.
  EXPECT_TRUE(decoder.Feed("\xc3").empty());
  EXPECT_EQ(decoder.Feed("\xa9"), Words({0x0082}));
  // An unfinished sequence at the pause is dropped, and what follows decodes normally.
  EXPECT_TRUE(decoder.Feed("\x1b[1;").empty());
  // Unlike a lone ESC, which becomes the Escape key, a longer unfinished sequence gives no key.
  EXPECT_TRUE(decoder.Flush().empty());
  // If the dropped bytes were still held, q would be read as part of their sequence instead of as
  // 0x1071.
  EXPECT_EQ(decoder.Feed("q"), Words({0x1071}));
  EXPECT_FALSE(decoder.Pending());
}

}  // namespace
}  // namespace host
