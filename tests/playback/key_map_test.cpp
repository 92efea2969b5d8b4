// tuneplay's keys: the BIOS key words that the terminal and the page give map to the same
// commands, both cursor blocks alike, and other keys to none; the views' keys, v and the mute
// keys, and no key both a command and a view's key.
#include "playback/key_map.h"

#include <gtest/gtest.h>

#include <optional>

namespace playback {
namespace {

TEST(KeyMapTest, KeyWordsMapToTuneplaysCommands) {
  struct Case {
    uint16_t key_word;
    std::optional<LiveCommand> command;
  };
  const Case cases[] = {
      {0x1071, LiveCommand::kQuit},
      {0x1051, LiveCommand::kQuit},  // q, Q
      {0x011B, LiveCommand::kQuit},  // Esc
      {0x3920, LiveCommand::kPause},
      {0x316E, LiveCommand::kNextTune},
      {0x1970, LiveCommand::kPreviousTune},
      {0x4E2B, LiveCommand::kVolumeUp},  // keypad +
      {0x0D3D, LiveCommand::kVolumeUp},
      {0x0C2D, LiveCommand::kVolumeDown},
      {0x0C5F, LiveCommand::kVolumeDown},
      {0x4D00, LiveCommand::kSeekForward},
      {0x4DE0, LiveCommand::kSeekForward},  // the grey cursor block
      {0x4B00, LiveCommand::kSeekBack},
      {0x4800, LiveCommand::kNextEntry},
      {0x5000, LiveCommand::kPreviousEntry},
      {0x3B00, std::nullopt},  // F1
      {0x2D78, std::nullopt},
      {0x1C0D, std::nullopt},  // x, Enter
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandForKey(c.key_word), c.command) << std::hex << c.key_word;
  }
}

TEST(KeyMapTest, TheViewsKeysAreTheirOwn) {
  using Kind = ViewKey::Kind;
  struct Case {
    uint16_t key_word;
    std::optional<Kind> kind;
    int channel;
  };
  const Case cases[] = {
      {0x2F76, Kind::kNextView, 0},   {0x2F56, Kind::kNextView, 0},  // v, V
      {0x0231, Kind::kToggleMute, 0}, {0x0A39, Kind::kToggleMute, 8},
      {0x4F31, Kind::kToggleMute, 0},  // the keypad's 1
      {0x0B30, Kind::kUnmuteAll, 0},  {0x1071, std::nullopt, 0},
      {0x3B00, std::nullopt, 0},  // F1
  };
  for (const Case& c : cases) {
    const std::optional<ViewKey> key = ViewKeyFor(c.key_word);
    ASSERT_EQ(key.has_value(), c.kind.has_value()) << std::hex << c.key_word;
    if (!key) continue;
    EXPECT_EQ(key->kind, *c.kind) << std::hex << c.key_word;
    EXPECT_EQ(key->channel, c.channel) << std::hex << c.key_word;
  }
  for (uint32_t key_word = 0; key_word <= 0xFFFF; ++key_word) {
    const auto word = static_cast<uint16_t>(key_word);
    ASSERT_FALSE(CommandForKey(word) && ViewKeyFor(word)) << std::hex << key_word;
  }
}

}  // namespace
}  // namespace playback
