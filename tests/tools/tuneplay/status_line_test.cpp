// The status line's text: fields, channel marks at the ends of their range, the extras, and
// cutting to a narrow terminal without splitting a UTF-8 character.
#include <gtest/gtest.h>

#include "tools/tuneplay/status_line.h"

namespace tuneplay_live_test {
namespace {

using tuneplay::ChannelActivity;
using tuneplay::Status;

TEST(StatusLineTest, FieldsMarksAndExtras) {
  Status playing;
  playing.order_pos = 12;
  playing.order_count = 50;
  playing.pattern = 3;
  playing.line = 17;
  playing.speed = 2;
  playing.tenths_played = 615;  // 1:01.5
  // Key off (whatever the volume), then key on from silent to loudest.
  playing.channels = {ChannelActivity{false, 63},
                      {true, 0},
                      {true, 7},
                      {true, 8},
                      {true, 31},
                      {true, 32},
                      {true, 55},
                      {true, 56},
                      {true, 63}};
  EXPECT_EQ(tuneplay::FormatStatus(playing, true),
            "order  12/50  pattern  3  line 17  speed   2  1:01.5  vol 64  ·▁▁▂▄▅▇██");
  EXPECT_EQ(tuneplay::FormatStatus(playing, false),
            "order  12/50  pattern  3  line 17  speed   2  1:01.5  vol 64  .__-+*%@@");

  Status ending = playing;
  ending.pattern.reset();  // an order list without a pattern at this entry
  ending.channels = {};
  ending.loops = 2;
  ending.loops_wanted = 2;
  ending.fading = true;
  ending.paused = true;
  ending.master_volume = 8;
  EXPECT_EQ(tuneplay::FormatStatus(ending, false),
            "order  12/50  pattern --  line 17  speed   2  1:01.5  vol  8  .........  loop 2 of 2"
            "  fading  paused");
}

TEST(StatusLineTest, FitsTheColumnsWholeCharactersOnly) {
  EXPECT_EQ(tuneplay::FitToColumns("ab▅▂c", 3), "ab▅");
  EXPECT_EQ(tuneplay::FitToColumns("ab▅▂c", 5), "ab▅▂c");
  EXPECT_EQ(tuneplay::FitToColumns("ab▅▂c", 80), "ab▅▂c");
  EXPECT_EQ(tuneplay::FitToColumns("▅", 0), "");
}

}  // namespace
}  // namespace tuneplay_live_test
