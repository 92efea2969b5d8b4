/*
 * Translates an SDL key press into a window command or a BIOS key word. ActionForSdlKey tests the
 * window's own shortcuts first; what is left goes through PcKeyForSdl, which tries the layout's
 * keycode before the physical scancode, and the PC key found is combined with the modifiers by
 * platform::BiosKeyWord. A key that fails either step gives a default action. No state is kept
 * between calls.
 */
#include "host/window/sdl_keys.h"

namespace host {

using platform::PcKey;

namespace {

// Finds a key by the character the user's layout gives it: on a German layout the key labelled Z
// gives kZ, though a US keyboard has Y there. Anything but the letters, digits and punctuation
// listed gives nullopt, which sends PcKeyForSdl on to the position.
std::optional<PcKey> ByMeaning(SDL_Keycode keycode) {
  if (keycode >= SDLK_a && keycode <= SDLK_z) {
    // Relies on PcKey listing kA to kZ consecutively in alphabetical order: SDLK_c is 2 past
    // SDLK_a and becomes kA + 2.
    return static_cast<PcKey>(static_cast<int>(PcKey::kA) + (keycode - SDLK_a));
  }
  if (keycode >= SDLK_0 && keycode <= SDLK_9) {
    // Keycodes run from 0 up to 9, so k0 must come directly before k1 in PcKey: SDLK_7 becomes k0
    // + 7.
    return static_cast<PcKey>(static_cast<int>(PcKey::k0) + (keycode - SDLK_0));
  }
  switch (keycode) {
    case SDLK_MINUS:
      return PcKey::kMinus;
    case SDLK_EQUALS:
      return PcKey::kEquals;
    case SDLK_LEFTBRACKET:
      return PcKey::kLeftBracket;
    case SDLK_RIGHTBRACKET:
      return PcKey::kRightBracket;
    case SDLK_SEMICOLON:
      return PcKey::kSemicolon;
    case SDLK_QUOTE:
      return PcKey::kApostrophe;
    case SDLK_BACKQUOTE:
      return PcKey::kGrave;
    case SDLK_BACKSLASH:
      return PcKey::kBackslash;
    case SDLK_COMMA:
      return PcKey::kComma;
    case SDLK_PERIOD:
      return PcKey::kPeriod;
    case SDLK_SLASH:
      return PcKey::kSlash;
    default:
      return std::nullopt;
  }
}

// Finds a key by where it sits, named as on a US keyboard. Letters and digits are here too for
// layouts whose keycodes ByMeaning does not know: on a Cyrillic layout the key at the US A
// position still gives kA.
std::optional<PcKey> ByPosition(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return static_cast<PcKey>(static_cast<int>(PcKey::kA) + (scancode - SDL_SCANCODE_A));
  }
  // SDL's scancodes put 0 after 9, unlike its keycodes, so this range starts at 1 and 0 has its
  // own case below.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return static_cast<PcKey>(static_cast<int>(PcKey::k1) + (scancode - SDL_SCANCODE_1));
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
    // Needs kF1 to kF12 consecutive in PcKey, F11 and F12 included.
    return static_cast<PcKey>(static_cast<int>(PcKey::kF1) + (scancode - SDL_SCANCODE_F1));
  }
  // The keypad's 0 also follows its 9 in SDL's numbering and is handled in the switch.
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) {
    return static_cast<PcKey>(static_cast<int>(PcKey::kKeypad1) + (scancode - SDL_SCANCODE_KP_1));
  }
  switch (scancode) {
    // clang-format off
    case SDL_SCANCODE_0: return PcKey::k0;
    case SDL_SCANCODE_MINUS: return PcKey::kMinus;
    case SDL_SCANCODE_EQUALS: return PcKey::kEquals;
    case SDL_SCANCODE_LEFTBRACKET: return PcKey::kLeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET: return PcKey::kRightBracket;
    case SDL_SCANCODE_SEMICOLON: return PcKey::kSemicolon;
    case SDL_SCANCODE_APOSTROPHE: return PcKey::kApostrophe;
    case SDL_SCANCODE_GRAVE: return PcKey::kGrave;
    case SDL_SCANCODE_BACKSLASH: return PcKey::kBackslash;
    // The extra key of ISO keyboards, beside the left Shift, shares the PC key of the ordinary
    // backslash.
    case SDL_SCANCODE_NONUSBACKSLASH: return PcKey::kBackslash;
    case SDL_SCANCODE_COMMA: return PcKey::kComma;
    case SDL_SCANCODE_PERIOD: return PcKey::kPeriod;
    case SDL_SCANCODE_SLASH: return PcKey::kSlash;
    case SDL_SCANCODE_SPACE: return PcKey::kSpace;
    case SDL_SCANCODE_RETURN: return PcKey::kEnter;
    case SDL_SCANCODE_ESCAPE: return PcKey::kEscape;
    case SDL_SCANCODE_BACKSPACE: return PcKey::kBackspace;
    case SDL_SCANCODE_TAB: return PcKey::kTab;
    case SDL_SCANCODE_UP: return PcKey::kUp;
    case SDL_SCANCODE_DOWN: return PcKey::kDown;
    case SDL_SCANCODE_LEFT: return PcKey::kLeft;
    case SDL_SCANCODE_RIGHT: return PcKey::kRight;
    case SDL_SCANCODE_HOME: return PcKey::kHome;
    case SDL_SCANCODE_END: return PcKey::kEnd;
    case SDL_SCANCODE_PAGEUP: return PcKey::kPageUp;
    case SDL_SCANCODE_PAGEDOWN: return PcKey::kPageDown;
    case SDL_SCANCODE_INSERT: return PcKey::kInsert;
    case SDL_SCANCODE_DELETE: return PcKey::kDelete;
    case SDL_SCANCODE_KP_0: return PcKey::kKeypad0;
    case SDL_SCANCODE_KP_PERIOD: return PcKey::kKeypadPeriod;
    case SDL_SCANCODE_KP_PLUS: return PcKey::kKeypadPlus;
    case SDL_SCANCODE_KP_MINUS: return PcKey::kKeypadMinus;
    case SDL_SCANCODE_KP_MULTIPLY: return PcKey::kKeypadMultiply;
    case SDL_SCANCODE_KP_DIVIDE: return PcKey::kKeypadDivide;
    case SDL_SCANCODE_KP_ENTER: return PcKey::kKeypadEnter;
    case SDL_SCANCODE_LSHIFT: return PcKey::kLeftShift;
    case SDL_SCANCODE_RSHIFT: return PcKey::kRightShift;
    case SDL_SCANCODE_LCTRL: return PcKey::kLeftCtrl;
    case SDL_SCANCODE_RCTRL: return PcKey::kRightCtrl;
    case SDL_SCANCODE_LALT: return PcKey::kLeftAlt;
    case SDL_SCANCODE_RALT: return PcKey::kRightAlt;
    case SDL_SCANCODE_CAPSLOCK: return PcKey::kCapsLock;
    case SDL_SCANCODE_NUMLOCKCLEAR: return PcKey::kNumLock;
    case SDL_SCANCODE_SCROLLLOCK: return PcKey::kScrollLock;
    default: return std::nullopt;
      // clang-format on
  }
}

}  // namespace

// The order matters: with the position first, every letter would come out as on a US keyboard
// whatever the layout.
std::optional<PcKey> PcKeyForSdl(SDL_Keycode keycode, SDL_Scancode scancode) {
  // The keypad, function and editing keys go by position: their keycodes carry no layout.
  if (std::optional<PcKey> key = ByMeaning(keycode)) return key;
  return ByPosition(scancode);
}

SdlKeyAction ActionForSdlKey(SDL_Keycode keycode, SDL_Scancode scancode, uint16_t modifiers) {
  // Each mask covers the left and the right key, so either one counts.
  const bool alt = (modifiers & KMOD_ALT) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  using Kind = SdlKeyAction::Kind;
  // Shortcuts are matched by scancode, so they stay on the same keys in any layout. Enter without
  // Alt falls through and is translated like other keys.
  if ((alt && (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER)) ||
      scancode == SDL_SCANCODE_F11) {
    return {Kind::kToggleFullscreen};
  }
  // Ctrl+Shift+F5 too: an X server with console switching takes Ctrl+Alt+F5 for console 5 and
  // never hands it to the window.
  if (ctrl && (alt || shift) && scancode == SDL_SCANCODE_F5) return {Kind::kToggleRecording};
  // Must come after the recording test, because Ctrl+Alt+F5 and Ctrl+Shift+F5 satisfy this
  // condition as well.
  if (ctrl && scancode == SDL_SCANCODE_F5) return {Kind::kScreenshot};
  // The Break key: Ctrl+Pause, or the code some keyboards send for it alone.
  if ((ctrl && scancode == SDL_SCANCODE_PAUSE) || keycode == SDLK_CANCEL) {
    return {Kind::kCtrlBreak};
  }
  const std::optional<PcKey> key = PcKeyForSdl(keycode, scancode);
  if (!key) return {};
  // A known PC key can still have no key word under these modifiers; the press then ends in the
  // default action too.
  const std::optional<uint16_t> word = platform::BiosKeyWord(*key, {shift, ctrl, alt});
  if (!word) return {};
  return {Kind::kKeyWord, *word};
}

}  // namespace host
