// The views' cells on the terminal: only what changed is written, each style in the colours the
// terminal offers (24-bit, 256, 16, none), text cut at the block's edge one cell per character;
// and which colours the environment offers.
#include "host/terminal/terminal_cells.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace host {
namespace {

TEST(TerminalCellsTest, WritesOnlyTheCellsThatChanged) {
  TerminalCells cells(TerminalColours::kNone);
  cells.Place(4, 0, 10, 2);
  cells.ScreenCleared();
  EXPECT_EQ(cells.Flush(), "");  // blank on a cleared screen: nothing to write
  cells.Put(0, 2, "abc");
  EXPECT_EQ(cells.Flush(), "\x1b[5;3H\x1b[0mabc\x1b[0m");
  EXPECT_EQ(cells.Flush(), "");
  cells.Clear();
  cells.Put(0, 2, "abd");
  cells.Put(1, 0, "x");
  EXPECT_EQ(cells.Flush(), "\x1b[5;5H\x1b[0md\x1b[6Hx\x1b[0m");
  // Two cells changed with a short unchanged stretch between them in the same style: the
  // stretch is written again in place of a move; a long one is moved over.
  cells.Put(0, 2, "Xbd");
  cells.Put(0, 5, "Y");
  EXPECT_EQ(cells.Flush(), "\x1b[5;3H\x1b[0mXbdY\x1b[0m");
  cells.Put(0, 0, "1");
  cells.Put(0, 9, "2");
  EXPECT_EQ(cells.Flush(), "\x1b[5H\x1b[0m1\x1b[8C2\x1b[0m");
  cells.Invalidate();  // the screen under it is unknown: every cell again
  const std::string all = cells.Flush();
  EXPECT_NE(all.find("1 Xbd"), std::string::npos);
  EXPECT_EQ(all.find("Xbd"), all.rfind("Xbd"));
}

// A space shows no foreground colour, so it takes whatever style is set when its background is
// the same: no sequence for it.
TEST(TerminalCellsTest, SpacesKeepTheStyleThatIsSet) {
  TerminalCells cells(TerminalColours::kTrueColour);
  cells.Place(0, 0, 5, 1);
  cells.ScreenCleared();
  const CellStyle red{0xFF0000};
  const CellStyle green{0x00FF00};
  cells.Put(0, 0, "a", red);
  cells.Put(0, 1, " ", green);
  cells.Put(0, 2, "b", red);
  cells.Put(0, 3, " ", CellStyle{0x00FF00, 0x0000FF});  // another background: set
  EXPECT_EQ(cells.Flush(), "\x1b[1H\x1b[0;38;5;196ma b\x1b[0;38;5;46;48;5;21m \x1b[0m");
}

TEST(TerminalCellsTest, TextIsCutAtTheEdgeOneCellACharacter) {
  TerminalCells cells(TerminalColours::kNone);
  cells.Place(0, 0, 6, 1);
  EXPECT_EQ(cells.Put(0, 1, "█▌·abcdef"), 6);
  EXPECT_EQ(cells.Text(0), " █▌·ab");
  EXPECT_EQ(cells.Put(0, -2, "xyz"), 1);  // the cells left of the block are dropped
  EXPECT_EQ(cells.Text(0), "z█▌·ab");
  EXPECT_EQ(cells.Put(1, 0, "off the block"), 0);
}

TEST(TerminalCellsTest, StylesInTheTerminalsColours) {
  struct Case {
    TerminalColours colours;
    CellStyle style;
    const char* sequence;
  };
  const CellStyle red_on_blue{0xFF0000, 0x0000EE};
  const CellStyle odd{0x123456};
  const Case cases[] = {
      {TerminalColours::kTrueColour, odd, "\x1b[0;38;2;18;52;86m"},
      {TerminalColours::kTrueColour, red_on_blue, "\x1b[0;38;5;196;48;2;0;0;238m"},
      {TerminalColours::k256, odd, "\x1b[0;38;5;23m"},
      {TerminalColours::k16, red_on_blue, "\x1b[0;91;44m"},
      {TerminalColours::k16, CellStyle{0x808080}, "\x1b[0;90m"},
      {TerminalColours::kNone, red_on_blue, "\x1b[0;7m"},  // a highlight shows reversed
      {TerminalColours::kNone, odd, "\x1b[0m"},
      {TerminalColours::kNone, CellStyle{CellStyle::kDefault, CellStyle::kDefault, true},
       "\x1b[0;1m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sequence + 1);
    TerminalCells cells(c.colours);
    cells.Place(0, 0, 1, 1);
    cells.ScreenCleared();
    cells.Put(0, 0, "x", c.style);
    EXPECT_EQ(cells.Flush(), "\x1b[1H" + std::string(c.sequence) + "x\x1b[0m");
  }
}

TEST(TerminalCellsTest, TheColoursTheEnvironmentOffers) {
  struct Case {
    const char* term;
    const char* colour_term;
    const char* no_color;
    TerminalColours offered;
    TerminalColours for_text;
  };
  using enum TerminalColours;
  const Case cases[] = {
      {"xterm-256color", "truecolor", nullptr, kTrueColour, kTrueColour},
      {"xterm-direct", nullptr, nullptr, kTrueColour, kTrueColour},
      {"tmux-256color", nullptr, nullptr, k256, k256},
      {"screen", nullptr, nullptr, k16, k16},
      {"linux", "", nullptr, k16, k16},
      {"vt100", nullptr, nullptr, kNone, kNone},
      {"xterm-256color", nullptr, "1", k256, kNone},
      {"xterm-256color", "24bit", "1", kTrueColour, kNone},  // the user's wish comes first
      {"xterm", nullptr, "", k16, k16},                      // NO_COLOR empty: not set
  };
  const auto set = [](const char* name, const char* value) {
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + (c.colour_term ? c.colour_term : "-") + " " +
                 (c.no_color ? c.no_color : "-"));
    set("TERM", c.term);
    set("COLORTERM", c.colour_term);
    set("NO_COLOR", c.no_color);
    EXPECT_EQ(ColoursOffered(), c.offered);
    EXPECT_EQ(ColoursForText(), c.for_text);
  }
}

}  // namespace
}  // namespace host
