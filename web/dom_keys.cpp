/*
 * Translates a browser's key code in two steps: the code's name to a PC key, then that key with
 * the modifiers held to the word that platform::BiosKeyWord gives for it. Letters and digits are
 * computed from the last character of their names, and the other keys are looked up in a table. A
 * miss at either step ends as an action of kind kNone. Nothing is kept between calls.
 */
#include "web/dom_keys.h"

#include <array>
#include <utility>

namespace web {
namespace {

using platform::PcKey;

// KeyboardEvent.code values other than the letters ("KeyA") and digits ("Digit0").
constexpr std::array<std::pair<std::string_view, PcKey>, 64> kNamedKeys = {{
    {"Minus", PcKey::kMinus},
    {"Equal", PcKey::kEquals},
    {"BracketLeft", PcKey::kLeftBracket},
    {"BracketRight", PcKey::kRightBracket},
    {"Semicolon", PcKey::kSemicolon},
    {"Quote", PcKey::kApostrophe},
    {"Backquote", PcKey::kGrave},
    {"Backslash", PcKey::kBackslash},
    {"IntlBackslash", PcKey::kBackslash},
    {"Comma", PcKey::kComma},
    {"Period", PcKey::kPeriod},
    {"Slash", PcKey::kSlash},
    {"Space", PcKey::kSpace},
    {"Enter", PcKey::kEnter},
    {"Escape", PcKey::kEscape},
    {"Backspace", PcKey::kBackspace},
    {"Tab", PcKey::kTab},
    {"F1", PcKey::kF1},
    {"F2", PcKey::kF2},
    {"F3", PcKey::kF3},
    {"F4", PcKey::kF4},
    {"F5", PcKey::kF5},
    {"F6", PcKey::kF6},
    {"F7", PcKey::kF7},
    {"F8", PcKey::kF8},
    {"F9", PcKey::kF9},
    {"F10", PcKey::kF10},
    {"F11", PcKey::kF11},
    {"F12", PcKey::kF12},
    {"ArrowUp", PcKey::kUp},
    {"ArrowDown", PcKey::kDown},
    {"ArrowLeft", PcKey::kLeft},
    {"ArrowRight", PcKey::kRight},
    {"Home", PcKey::kHome},
    {"End", PcKey::kEnd},
    {"PageUp", PcKey::kPageUp},
    {"PageDown", PcKey::kPageDown},
    {"Insert", PcKey::kInsert},
    {"Delete", PcKey::kDelete},
    {"Numpad0", PcKey::kKeypad0},
    {"Numpad1", PcKey::kKeypad1},
    {"Numpad2", PcKey::kKeypad2},
    {"Numpad3", PcKey::kKeypad3},
    {"Numpad4", PcKey::kKeypad4},
    {"Numpad5", PcKey::kKeypad5},
    {"Numpad6", PcKey::kKeypad6},
    {"Numpad7", PcKey::kKeypad7},
    {"Numpad8", PcKey::kKeypad8},
    {"Numpad9", PcKey::kKeypad9},
    {"NumpadDecimal", PcKey::kKeypadPeriod},
    {"NumpadAdd", PcKey::kKeypadPlus},
    {"NumpadSubtract", PcKey::kKeypadMinus},
    {"NumpadMultiply", PcKey::kKeypadMultiply},
    {"NumpadDivide", PcKey::kKeypadDivide},
    {"NumpadEnter", PcKey::kKeypadEnter},
    {"ShiftLeft", PcKey::kLeftShift},
    {"ShiftRight", PcKey::kRightShift},
    {"ControlLeft", PcKey::kLeftCtrl},
    {"ControlRight", PcKey::kRightCtrl},
    {"AltLeft", PcKey::kLeftAlt},
    {"AltRight", PcKey::kRightAlt},
    {"CapsLock", PcKey::kCapsLock},
    {"NumLock", PcKey::kNumLock},
    {"ScrollLock", PcKey::kScrollLock},
}};

}  // namespace

std::optional<PcKey> PcKeyForDomCode(std::string_view code) {
  // The length is tested first, so that code[3] is inside the view. The sum needs PcKey to hold kA
  // to kZ in a row in alphabetical order: "KeyC" is kA + 2.
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<PcKey>(static_cast<int>(PcKey::kA) + (code[3] - 'A'));
  }
  // Needs k0 to k9 in a row from 0 upward, so that "Digit7" is k0 + 7. The keypad's digits have
  // names of their own in the table.
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') {
    return static_cast<PcKey>(static_cast<int>(PcKey::k0) + (code[5] - '0'));
  }
  // Names must match exactly, case included. Two names may share a key, as "Backslash" and
  // "IntlBackslash" do.
  for (const auto& [name, key] : kNamedKeys) {
    if (name == code) return key;
  }
  return std::nullopt;
}

DomKeyAction ActionForDomKey(std::string_view code, platform::KeyModifiers modifiers) {
  // Ctrl+Pause is the Break key; browsers name it "Pause" (some "Cancel" with Ctrl held).
  if (modifiers.ctrl && (code == "Pause" || code == "Cancel")) {
    // Decided before the lookup because neither name is in the table: Ctrl+Pause would otherwise
    // come out as kNone, as Pause without Ctrl does. The key word stays 0 here.
    return {DomKeyAction::Kind::kCtrlBreak};
  }
  const std::optional<PcKey> key = PcKeyForDomCode(code);
  if (!key) return {};
  const std::optional<uint16_t> word = platform::BiosKeyWord(*key, modifiers);
  // A key the PC has can still give no word with these modifiers; it then counts as nothing, like
  // an unknown one.
  if (!word) return {};
  return {DomKeyAction::Kind::kKeyWord, *word};
}

}  // namespace web
