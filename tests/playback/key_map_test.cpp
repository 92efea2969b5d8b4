// tuneplay's keys: the BIOS key words that the terminal and the page give map to the same
// commands, both cursor blocks alike, and other keys to none.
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

}  // namespace
}  // namespace playback
