// The terminal picture's escape sequences: each cursor move the shortest that lands where asked,
// and a colour that is a 256-colour palette entry written as its index.
#include <gtest/gtest.h>

#include <string>

#include "host/terminal/terminal_sequences.h"

namespace host {
namespace {

TEST(TerminalSequences, CursorMovesAreTheShortestThatLand) {
  struct Case {
    CursorPlace from;
    int row;
    int column;
    const char* expected;
  };
  const Case cases[] = {
      {{false, 0, 0}, 0, 0, "\x1b[1H"},     // unknown: absolute, column 1 left out
      {{false, 4, 9}, 4, 9, "\x1b[5;10H"},  // unknown, even where it may already be
      {{true, 4, 9}, 4, 9, ""},             // already there
      {{true, 4, 9}, 4, 10, "\x1b[C"},      // one to the right: the count left out
      {{true, 4, 9}, 4, 21, "\x1b[12C"},    //
      {{true, 4, 9}, 4, 5, "\x1b[4D"},      // back along the row
      {{true, 4, 120}, 4, 2, "\x1b[3G"},    // far back: the absolute column is shorter
      {{true, 4, 9}, 5, 9, "\x1b[B"},       // down the column
      {{true, 30, 9}, 2, 9, "\x1b[3d"},     // far up: the absolute row is shorter
      {{true, 4, 9}, 7, 30, "\x1b[8;31H"},  // elsewhere
  };
  for (const Case& c : cases) {
    std::string out;
    AppendCursorMove(out, c.from, c.row, c.column);
    EXPECT_EQ(out, c.expected) << "to " << c.row << "," << c.column;
  }
}

TEST(TerminalSequences, PaletteEntriesGoOutAsTheirIndex) {
  const std::pair<uint32_t, int> cases[] = {
      {0x000000, 16},  {0xFFFFFF, 231}, {0x5F87AF, 67}, {0x080808, 232},
      {0xEEEEEE, 255}, {0x090909, -1},  {0x5F87AE, -1}, {0x767676, 243},
  };
  for (const auto& [rgb, index] : cases) {
    const std::optional<uint8_t> exact = Exact256Colour(rgb);
    EXPECT_EQ(exact ? *exact : -1, index) << std::hex << rgb;
  }
  const uint32_t white = 0xFFFFFF;
  const uint32_t blue = 0x2850A0;
  std::string out;
  AppendColours(out, TerminalColours::kTrueColour, &white, &blue);
  EXPECT_EQ(out, "\x1b[38;5;231;48;2;40;80;160m");
  out.clear();
  const uint32_t index = 196;
  AppendColours(out, TerminalColours::k256, nullptr, &index);
  EXPECT_EQ(out, "\x1b[48;5;196m");
}

}  // namespace
}  // namespace host
