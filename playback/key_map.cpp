#include "playback/key_map.h"

namespace playback {

namespace {

// BIOS key words: the low byte is the character; for the cursor keys it is 0 (or 0xE0 from the
// grey cursor block) and the high byte names the key.
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kExtended = 0xE0;
constexpr uint8_t kUpScan = 0x48;
constexpr uint8_t kDownScan = 0x50;
constexpr uint8_t kLeftScan = 0x4B;
constexpr uint8_t kRightScan = 0x4D;

}  // namespace

std::optional<LiveCommand> CommandForKey(uint16_t key_word) {
  const uint8_t character = key_word & 0xFF;
  const uint8_t scan = key_word >> 8;
  if (character == 0 || character == kExtended) {
    switch (scan) {
      case kUpScan:
        return LiveCommand::kNextEntry;
      case kDownScan:
        return LiveCommand::kPreviousEntry;
      case kLeftScan:
        return LiveCommand::kSeekBack;
      case kRightScan:
        return LiveCommand::kSeekForward;
      default:
        return std::nullopt;
    }
  }
  switch (character) {
    case 'q':
    case 'Q':
    case kEscape:
      return LiveCommand::kQuit;
    case ' ':
      return LiveCommand::kPause;
    case 'n':
    case 'N':
      return LiveCommand::kNextTune;
    case 'p':
    case 'P':
      return LiveCommand::kPreviousTune;
    case '+':
    case '=':
      return LiveCommand::kVolumeUp;
    case '-':
    case '_':
      return LiveCommand::kVolumeDown;
    default:
      return std::nullopt;
  }
}

const std::vector<std::string>& KeyHelpFields() {
  static const std::vector<std::string> fields = {"q or Esc: quit",          "Space: pause",
                                                  "n/p: next/previous file", "+/-: volume",
                                                  "Left/Right: 10 s",        "Up/Down: order"};
  return fields;
}

std::optional<ViewKey> ViewKeyFor(uint16_t key_word) {
  const uint8_t character = key_word & 0xFF;
  if (character == 'v' || character == 'V') return ViewKey{ViewKey::Kind::kNextView};
  if (character == '0') return ViewKey{ViewKey::Kind::kUnmuteAll};
  if (character >= '1' && character <= '9') {
    return ViewKey{ViewKey::Kind::kToggleMute, character - '1'};
  }
  return std::nullopt;
}

const std::vector<std::string>& ViewKeyHelpFields() {
  static const std::vector<std::string> fields = {"v: view", "1-9/0: mute"};
  return fields;
}

}  // namespace playback
