// tuneplay's keys: the BIOS key words the terminal and the page give map to the same keys, and
// each key does its one thing to a session: the volume in steps of 4 within 0 to 64, the pause,
// seeks of 10 s that stop at the start and are ignored while paused.
#include "playback/key_map.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "playback/tune_files.h"
#include "tests/tools/tuneplay/fading_tune.h"

namespace playback {
namespace {

TEST(KeyMapTest, KeyWordsMapToTuneplaysKeys) {
  struct Case {
    uint16_t key_word;
    PlayerKey key;
  };
  const Case cases[] = {
      {0x1071, PlayerKey::kQuit},          {0x1051, PlayerKey::kQuit},  // q, Q
      {0x011B, PlayerKey::kQuit},                                       // Esc
      {0x3920, PlayerKey::kPause},         {0x316E, PlayerKey::kNextFile},
      {0x1970, PlayerKey::kPreviousFile},  {0x4E2B, PlayerKey::kLouder},  // keypad +
      {0x0D3D, PlayerKey::kLouder},        {0x0C2D, PlayerKey::kQuieter},
      {0x0C5F, PlayerKey::kQuieter},       {0x4D00, PlayerKey::kForward},
      {0x4DE0, PlayerKey::kForward},  // the grey cursor block
      {0x4B00, PlayerKey::kBack},          {0x4800, PlayerKey::kNextEntry},
      {0x5000, PlayerKey::kPreviousEntry}, {0x3B00, PlayerKey::kNone},  // F1
      {0x2D78, PlayerKey::kNone},          {0x1C0D, PlayerKey::kNone},  // x, Enter
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlayerKeyOf(c.key_word), c.key) << std::hex << c.key_word;
  }
}

TEST(KeyMapTest, KeysActOnTheSession) {
  const auto tune =
      std::make_shared<const std::vector<uint8_t>>(tuneplay_live_test::FadingTune(0x01));
  Session session({std::make_shared<MemoryTuneFile>("tune", tune), {"tune", 0, 0}, true});
  std::vector<int16_t> block(49'716);
  session.Render(block);
  uint8_t volume = 62;
  EXPECT_EQ(ApplyKey(session, PlayerKey::kLouder, volume), KeyEffect::kPlays);
  EXPECT_EQ(volume, 64);
  EXPECT_EQ(session.Volume(), 64);
  for (int i = 0; i < 17; ++i) ApplyKey(session, PlayerKey::kQuieter, volume);
  EXPECT_EQ(volume, 0);
  EXPECT_EQ(session.Volume(), 0);

  const uint64_t seek = 497'159;  // 10 s at 49,715.9 Hz
  ApplyKey(session, PlayerKey::kForward, volume);
  EXPECT_EQ(session.Position().samples, 49'716 + seek);
  ApplyKey(session, PlayerKey::kPause, volume);
  EXPECT_TRUE(session.Paused());
  ApplyKey(session, PlayerKey::kBack, volume);
  EXPECT_EQ(session.Position().samples, 49'716 + seek) << "no seek while paused";
  ApplyKey(session, PlayerKey::kPause, volume);
  EXPECT_FALSE(session.Paused());
  ApplyKey(session, PlayerKey::kBack, volume);
  ApplyKey(session, PlayerKey::kBack, volume);
  EXPECT_EQ(session.Position().samples, 0u);
  EXPECT_EQ(session.Volume(), 0) << "the volume kept over a seek back";

  EXPECT_EQ(ApplyKey(session, PlayerKey::kQuit, volume), KeyEffect::kQuit);
  EXPECT_EQ(ApplyKey(session, PlayerKey::kNextFile, volume), KeyEffect::kNextFile);
  EXPECT_EQ(ApplyKey(session, PlayerKey::kPreviousFile, volume), KeyEffect::kPreviousFile);
}

}  // namespace
}  // namespace playback
