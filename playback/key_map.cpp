#include "playback/key_map.h"

#include <algorithm>
#include <cmath>

#include "platform/opl2/opl2_timing.h"
#include "playback/seeker.h"

namespace playback {

namespace {

// BIOS key words: the character in the low byte; the cursor keys have 0 there (0xE0 from the
// grey cursor block) and their scan code in the high byte.
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kExtended = 0x00;
constexpr uint8_t kGreyExtended = 0xE0;
constexpr uint8_t kUpScan = 0x48;
constexpr uint8_t kDownScan = 0x50;
constexpr uint8_t kLeftScan = 0x4B;
constexpr uint8_t kRightScan = 0x4D;

constexpr uint8_t kLoudest = 64;

PlayerKey CursorKey(uint8_t scan) {
  switch (scan) {
    case kRightScan:
      return PlayerKey::kForward;
    case kLeftScan:
      return PlayerKey::kBack;
    case kUpScan:
      return PlayerKey::kNextEntry;
    case kDownScan:
      return PlayerKey::kPreviousEntry;
    default:
      return PlayerKey::kNone;
  }
}

}  // namespace

PlayerKey PlayerKeyOf(uint16_t key_word) {
  const uint8_t character = key_word & 0xFF;
  if (character == kExtended || character == kGreyExtended) return CursorKey(key_word >> 8);
  switch (character) {
    case 'q':
    case 'Q':
    case kEscape:
      return PlayerKey::kQuit;
    case ' ':
      return PlayerKey::kPause;
    case 'n':
    case 'N':
      return PlayerKey::kNextFile;
    case 'p':
    case 'P':
      return PlayerKey::kPreviousFile;
    case '+':
    case '=':
      return PlayerKey::kLouder;
    case '-':
    case '_':
      return PlayerKey::kQuieter;
    default:
      return PlayerKey::kNone;
  }
}

const std::vector<std::string>& KeyHelpFields() {
  static const std::vector<std::string> fields = {"q or Esc: quit",          "Space: pause",
                                                  "n/p: next/previous file", "+/-: volume",
                                                  "Left/Right: 10 s",        "Up/Down: order"};
  return fields;
}

KeyEffect ApplyKey(Session& session, PlayerKey key, uint8_t& volume) {
  const uint64_t seek_samples =
      static_cast<uint64_t>(std::llround(kSeekSeconds * platform::opl2::kNativeRateHz));
  const bool seeks = !session.Paused() && !session.Position().fading;
  const uint64_t now = session.Position().samples;
  switch (key) {
    case PlayerKey::kNone:
      break;
    case PlayerKey::kQuit:
      return KeyEffect::kQuit;
    case PlayerKey::kNextFile:
      return KeyEffect::kNextFile;
    case PlayerKey::kPreviousFile:
      return KeyEffect::kPreviousFile;
    case PlayerKey::kPause:
      session.SetPaused(!session.Paused());
      break;
    case PlayerKey::kLouder:
      volume = static_cast<uint8_t>(std::min<int>(kLoudest, volume + kVolumeStep));
      session.SetVolume(volume);
      break;
    case PlayerKey::kQuieter:
      volume = static_cast<uint8_t>(std::max<int>(0, volume - kVolumeStep));
      session.SetVolume(volume);
      break;
    case PlayerKey::kForward:
      if (seeks) session.SeekSample(now + seek_samples);
      break;
    case PlayerKey::kBack:
      if (seeks) session.SeekSample(now > seek_samples ? now - seek_samples : 0);
      break;
    case PlayerKey::kNextEntry:
      if (seeks) session.SeekNextEntry();
      break;
    case PlayerKey::kPreviousEntry:
      if (seeks) session.SeekPreviousEntry();
      break;
  }
  return KeyEffect::kPlays;
}

}  // namespace playback
