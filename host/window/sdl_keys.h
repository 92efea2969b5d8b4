// SDL keyboard events as the emulated PC's keyboard sees them.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "platform/keyboard.h"

namespace host {

// The PC key for an SDL key: by the key's meaning on the user's layout where it names a key of
// the US PC keyboard (so "a" is A on any layout), else by its position. Nullopt for keys the PC
// keyboard does not have.
std::optional<platform::PcKey> PcKeyForSdl(SDL_Keycode keycode, SDL_Scancode scancode);

// What a key press means for the front end.
struct SdlKeyAction {
  enum class Kind : uint8_t {
    kNone,              // nothing reaches the PC (a modifier alone, an unknown key)
    kKeyWord,           // post `key_word`
    kCtrlBreak,         // Ctrl+Pause (the Break key)
    kToggleFullscreen,  // Alt+Enter, F11: the host's, never the PC's
    kScreenshot,        // Ctrl+F5: the host's
    kToggleRecording,   // Ctrl+Shift+F5 (or Ctrl+Alt+F5): the host's, start or stop a video
  };
  Kind kind = Kind::kNone;
  uint16_t key_word = 0;
  bool operator==(const SdlKeyAction&) const = default;
};

SdlKeyAction ActionForSdlKey(SDL_Keycode keycode, SDL_Scancode scancode, uint16_t modifiers);

}  // namespace host
