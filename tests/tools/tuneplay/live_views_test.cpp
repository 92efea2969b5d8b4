// tuneplay's views beside the status line: v steps through them, 1 to 9 and 0 mute and unmute
// the heard mix's channels (and no other key is taken from the PC); the pattern view shows the
// order entry's lines around the line that plays, the cursor row highlighted, as many channels as
// fit with the mark for the rest; the meters show each channel's peak in dB and a muted channel
// as such.
#include "tools/tuneplay/live_views.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

#include "tests/player/tune_builder.h"

namespace tuneplay {
namespace {

using player_test::NoteOn;
using player_test::PatternBuilder;
using player_test::TuneBuilder;

class FakeMix final : public ChannelMix {
 public:
  void SetMuted(uint16_t mask) override { muted = mask; }
  void MeasureChannels(bool on) override { measured = on; }
  uint16_t muted = 0xFFFF;
  std::optional<bool> measured;
};

TEST(LiveViewsTest, ViewAndMuteKeysStayOnTheHost) {
  FakeMix mix;
  LiveViews views(View::kStatus, &mix, true);
  EXPECT_EQ(mix.measured, false);
  // The channels are measured while the meters show.
  const std::pair<View, bool> order[] = {
      {View::kMeters, true}, {View::kPattern, false}, {View::kAll, true}, {View::kStatus, false}};
  for (const auto& [next, measured] : order) {
    EXPECT_TRUE(views.Key('v'));
    EXPECT_EQ(views.CurrentView(), next);
    EXPECT_EQ(mix.measured, measured);
  }
  EXPECT_TRUE(views.Key('3'));
  EXPECT_EQ(mix.muted, 0b100);
  EXPECT_TRUE(views.Key('9'));
  EXPECT_TRUE(views.Key('1'));
  EXPECT_EQ(mix.muted, 0b1'0000'0101);
  EXPECT_TRUE(views.Key('3'));  // again: back in the mix
  EXPECT_EQ(mix.muted, 0b1'0000'0001);
  EXPECT_TRUE(views.Key('0'));
  EXPECT_EQ(mix.muted, 0);
  EXPECT_EQ(views.Muted(), 0);
  // As the BIOS gives them: '3' with its scan code; the playback's keys and the cursor keys
  // are not the views'.
  EXPECT_TRUE(views.Key(0x0433));
  EXPECT_EQ(mix.muted, 0b100);
  for (const uint16_t other : {0x1071, 0x3920, 0x0D2B, 0x316E, 0x011B, 0x4800, 0x4D00, 0x0000}) {
    EXPECT_FALSE(views.Key(other)) << other;
  }
}

playback::Status PlayingAt(uint16_t order_entry, uint8_t line) {
  const player_test::Record record = {0x01, 0x02, 0x10, 0x3F, 0xF4, 0xF4, 0x77, 0x77, 0, 0, 0};
  const player_test::Bytes tune =
      TuneBuilder()
          .Flags(0x01)
          .Instrument(1, record)
          .Orders({0, 0x80 | 0, 1})
          .Pattern(1, PatternBuilder()
                          .Line(9, {NoteOn(2, 3, 4, 1)})
                          .Line(10, {NoteOn(0, 4, 1, 1, 0xA, 0x05), NoteOn(8, 5, 15)})
                          .Line(11, {NoteOn(1, 2, 12)}))
          .Build();
  playback::Status status;
  status.order_entry = order_entry;
  status.pattern = 1;
  status.line = line;
  status.tune = std::make_shared<const std::vector<uint8_t>>(tune);
  return status;
}

TEST(LiveViewsTest, ThePatternViewShowsTheLinesAroundTheOneThatPlays) {
  FakeMix mix;
  LiveViews views(View::kPattern, &mix, true);
  views.Key('2');
  host::TerminalCells cells(host::TerminalColours::kTrueColour);
  cells.Place(0, 0, 40, 7);
  views.Paint(cells, PlayingAt(2, 10), 0.03);
  const char* const expected[] = {
      "order entry 2  pattern 1",
      "ln|ch 1      |ch 2 muted|ch 3      |+6",
      "08|--- -- ---|--- -- ---|--- -- ---|+6",
      "09|--- -- ---|--- -- ---|E-3 01 ---|+6",
      "10|C#4 01 A05|--- -- ---|--- -- ---|+6",  // the cursor row
      "11|--- -- ---|C-2 -- ---|--- -- ---|+6",
      "12|--- -- ---|--- -- ---|--- -- ---|+6",
  };
  for (int row = 0; row < 7; ++row) EXPECT_EQ(cells.Text(row), expected[row]) << row;
  // Only the cursor row is highlighted.
  const std::string drawn = cells.Flush();
  const std::string highlight = "48;2;28;60;140";
  ASSERT_NE(drawn.find(highlight), std::string::npos);
  EXPECT_GT(drawn.find(highlight), drawn.find("09|"));
  EXPECT_LT(drawn.rfind(highlight), drawn.find("11|"));

  // Wide enough for every channel: no mark; line 0 at the cursor has nothing above it.
  cells.Place(0, 0, 200, 5);
  cells.Clear();
  views.Paint(cells, PlayingAt(2, 0), 0.03);
  EXPECT_EQ(cells.Text(2), "");
  EXPECT_EQ(cells.Text(3).size(), 101u);
  EXPECT_EQ(cells.Text(3).substr(0, 3), "00|");
  // A jump marker's entry has no lines to show.
  cells.Clear();
  views.Paint(cells, PlayingAt(1, 10), 0.03);
  EXPECT_EQ(cells.Text(3).find_first_not_of("-| 0123456789"), std::string::npos);
}

TEST(LiveViewsTest, TheMetersShowEachChannelsPeakInDecibels) {
  FakeMix mix;
  LiveViews views(View::kMeters, &mix, false);
  views.Key('3');
  playback::Status status;
  status.channels[0] = {true, 63, 1, 4, 1.0f};
  status.channels[1] = {true, 40, 12, 3, 0.5f};  // -6 dB
  status.channels[2] = {true, 63, 5, 2, 1.0f};   // muted
  status.channels[3] = {false, 0, 7, 5, 0.0f};
  host::TerminalCells cells(host::TerminalColours::kNone);
  cells.Place(0, 0, 40, 9);
  views.Paint(cells, status, 0.03);
  const int bar = 40 - 6 - 7;
  EXPECT_EQ(cells.Text(0), "1 C#4 " + std::string(bar, '#') + "   0 dB");
  const int lit = (bar * 42 + 24) / 48;  // 42 of the 48 dB lit
  EXPECT_EQ(cells.Text(1),
            "2 C-3 " + std::string(lit, '#') + std::string(bar - lit, '.') + "  -6 dB");
  EXPECT_EQ(cells.Text(2), "3 F-2 muted");
  EXPECT_EQ(cells.Text(3), "4 G-5 " + std::string(bar, '.') + " -48 dB");
  EXPECT_EQ(cells.Text(8), "9 --- " + std::string(bar, '.') + " -48 dB");
  // The peak gone, the bar falls at the meter's rate instead of dropping.
  status.channels[0].peak = 0;
  views.Paint(cells, status, 0.5);
  EXPECT_NE(cells.Text(0).find(" -12 dB"), std::string::npos) << cells.Text(0);
}

}  // namespace
}  // namespace tuneplay
