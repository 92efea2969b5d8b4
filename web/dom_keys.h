// The page's keyboard events as the emulated PC's keyboard sees them.
#pragma once

#include <optional>
#include <string_view>

#include "platform/keyboard.h"

namespace web {

// The PC key at a KeyboardEvent.code (the key's position, named after the US layout, which is
// the PC keyboard's). Nullopt for keys the PC keyboard does not have.
std::optional<platform::PcKey> PcKeyForDomCode(std::string_view code);

// What a key press means for the page.
struct DomKeyAction {
  enum class Kind : uint8_t {
    kNone,       // nothing reaches the PC (a modifier alone, an unknown key)
    kKeyWord,    // post `key_word`
    kCtrlBreak,  // Ctrl+Pause, the Break key
  };
  Kind kind = Kind::kNone;
  uint16_t key_word = 0;
  bool operator==(const DomKeyAction&) const = default;
};

DomKeyAction ActionForDomKey(std::string_view code, platform::KeyModifiers modifiers);

}  // namespace web
