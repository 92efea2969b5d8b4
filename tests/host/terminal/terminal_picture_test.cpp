// The picture as block characters: what a terminal shows after reading the output, that only
// changed cells are written, the shortest cursor moves and colours, and the 256-colour mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/terminal/terminal_picture.h"

namespace host {
namespace {

// xterm's 256-colour palette from 16 on: the cube, then the greys.
uint32_t PaletteEntry(int index) {
  static constexpr int kLevels[] = {0, 95, 135, 175, 215, 255};
  if (index >= 232) return uint32_t(8 + 10 * (index - 232)) * 0x010101u;
  const int cube = index - 16;
  return uint32_t(kLevels[cube / 36]) << 16 | uint32_t(kLevels[cube / 6 % 6]) << 8 |
         uint32_t(kLevels[cube % 6]);
}

// A terminal that understands what TerminalPicture writes: cursor moves, colours, the clear, the
// synchronized-update brackets and the four block glyphs. Anything else fails the test. In 24-bit
// colour a palette index reads as the palette's colour; in 256 colours it stays an index.
class ScreenModel {
 public:
  explicit ScreenModel(bool true_colour = true) : true_colour_(true_colour) {}

  struct Cell {
    uint32_t upper = 0;
    uint32_t lower = 0;
    bool operator==(const Cell&) const = default;
  };

  // Reads `out`; returns the cells written, in order, as (row, column).
  std::vector<std::pair<int, int>> Read(const std::string& out) {
    std::vector<std::pair<int, int>> written;
    size_t at = 0;
    while (at < out.size()) {
      if (out.compare(at, 2, "\x1b[") == 0) {
        at = Sequence(out, at + 2);
        continue;
      }
      Cell cell;
      size_t length = 3;
      if (out.compare(at, 3, "\xE2\x96\x80") == 0) {
        cell = {foreground_, background_};
      } else if (out.compare(at, 3, "\xE2\x96\x84") == 0) {
        cell = {background_, foreground_};
      } else if (out.compare(at, 3, "\xE2\x96\x88") == 0) {
        cell = {foreground_, foreground_};
      } else if (out[at] == ' ') {
        cell = {background_, background_};
        length = 1;
      } else {
        ADD_FAILURE() << "unexpected byte " << int(out[at]) << " at " << at;
        return written;
      }
      cells_[{row_, column_}] = cell;
      written.emplace_back(row_, column_);
      ++column_;
      at += length;
    }
    return written;
  }

  Cell At(int row, int column) const {
    const auto found = cells_.find({row, column});
    return found == cells_.end() ? Cell{} : found->second;
  }
  const std::map<std::pair<int, int>, Cell>& Cells() const { return cells_; }

 private:
  size_t Sequence(const std::string& out, size_t at) {
    const size_t end = out.find_first_of("HABCDGdJmhl", at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "unterminated sequence";
      return out.size();
    }
    const std::string body = out.substr(at, end - at);
    std::vector<int> numbers;
    size_t start = body[0] == '?' ? 1 : 0;
    while (start <= body.size() && !body.empty()) {
      const size_t semicolon = body.find(';', start);
      const std::string part = body.substr(start, semicolon - start);
      if (!part.empty()) numbers.push_back(std::stoi(part));
      if (semicolon == std::string::npos) break;
      start = semicolon + 1;
    }
    switch (out[end]) {
      case 'H':
        row_ = numbers.size() > 0 ? numbers[0] - 1 : 0;
        column_ = numbers.size() > 1 ? numbers[1] - 1 : 0;
        break;
      case 'A':
        row_ -= numbers.empty() ? 1 : numbers[0];
        break;
      case 'B':
        row_ += numbers.empty() ? 1 : numbers[0];
        break;
      case 'C':
        column_ += numbers.empty() ? 1 : numbers[0];
        break;
      case 'D':
        column_ -= numbers.empty() ? 1 : numbers[0];
        break;
      case 'G':
        column_ = numbers.at(0) - 1;
        break;
      case 'd':
        row_ = numbers.at(0) - 1;
        break;
      case 'J':
        cells_.clear();
        break;
      case 'h':
      case 'l':
        EXPECT_EQ(body, "?2026");
        break;
      case 'm':
        for (size_t i = 0; i < numbers.size();) {
          if (numbers[i] == 0) {
            ++i;
            continue;
          }
          uint32_t& target = numbers[i] == 38 ? foreground_ : background_;
          if (numbers.at(i + 1) == 2) {
            target = uint32_t(numbers.at(i + 2)) << 16 | uint32_t(numbers.at(i + 3)) << 8 |
                     uint32_t(numbers.at(i + 4));
            i += 5;
          } else {
            EXPECT_EQ(numbers.at(i + 1), 5);
            target = true_colour_ ? PaletteEntry(numbers.at(i + 2)) : uint32_t(numbers.at(i + 2));
            i += 3;
          }
        }
        break;
    }
    return end + 1;
  }

  bool true_colour_;
  std::map<std::pair<int, int>, Cell> cells_;
  int row_ = 0;
  int column_ = 0;
  uint32_t foreground_ = 0;
  uint32_t background_ = 0;
};

// The picture as the terminal front end renders it: each frame with what changed since the one
// rendered before it.
struct FrameByFrame {
  TerminalPicture picture;
  Frame last;

  void SetLayout(const CellLayout& layout) { picture.SetLayout(layout); }
  std::string Render(const Frame& frame) {
    const ChangedTiles changed = ChangedTiles::Between(last, frame);
    last = frame;
    return picture.Render(frame, changed);
  }
};

Frame GraphicsFrame() {
  Frame frame;
  frame.refresh = 1;
  frame.video_mode = kGraphicsMode;
  frame.dac[63 * 3] = frame.dac[63 * 3 + 1] = frame.dac[63 * 3 + 2] = 63;  // entry 63 white
  return frame;
}

TEST(TerminalPicture, FirstFrameDrawsEveryCellThenOnlyChangesGoOut) {
  FrameByFrame picture;
  picture.SetLayout({2, 1, 40, 15});
  Frame frame = GraphicsFrame();
  ScreenModel screen;
  const std::string first = picture.Render(frame);
  EXPECT_EQ(first.rfind("\x1b[?2026h", 0), 0u);  // one synchronized update
  EXPECT_TRUE(first.ends_with("\x1b[?2026l"));
  const auto written = screen.Read(first);
  ASSERT_EQ(written.size(), 40u * 15u);
  EXPECT_EQ(written.front(), std::make_pair(1, 2));  // the layout's first cell
  EXPECT_EQ(written.back(), std::make_pair(15, 41));
  // The same picture again: nothing to write.
  EXPECT_TRUE(picture.Render(frame).empty());

  // The cell at column 10, row 4 shows PC column 84 (the centre of 80..87) and, in its upper
  // half, PC row 56 (the centre of 53..59). A star there shows in its own colour, exactly; the
  // lower half stays black.
  frame.pixels[56 * 320 + 84] = 63;
  const auto one = screen.Read(picture.Render(frame));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], std::make_pair(5, 12));
  EXPECT_EQ(screen.At(5, 12), (ScreenModel::Cell{0xFFFFFF, 0}));
  // A star beside it, on a pixel no sub-pixel shows, changes nothing the terminal shows.
  frame.pixels[53 * 320 + 80] = 63;
  EXPECT_TRUE(picture.Render(frame).empty());
}

TEST(TerminalPicture, TextModeIsBlackAndANewLayoutRedrawsAll) {
  FrameByFrame picture;
  picture.SetLayout({0, 0, 10, 4});
  Frame frame = GraphicsFrame();
  std::fill(frame.pixels.begin(), frame.pixels.end(), 63);
  ScreenModel screen;
  screen.Read(picture.Render(frame));
  EXPECT_EQ(screen.At(3, 9), (ScreenModel::Cell{0xFFFFFF, 0xFFFFFF}));
  frame.video_mode = 0x03;  // text mode shows black, whatever the frame buffer holds
  EXPECT_EQ(screen.Read(picture.Render(frame)).size(), 40u);
  for (const auto& [where, cell] : screen.Cells()) EXPECT_EQ(cell, ScreenModel::Cell{});
  picture.SetLayout({0, 0, 10, 4});
  const std::string again = picture.Render(frame);
  EXPECT_EQ(again.rfind("\x1b[?2026h\x1b[0m\x1b[2J", 0), 0u);  // cleared first
  EXPECT_EQ(screen.Read(again).size(), 40u);
}

TEST(TerminalPicture, LargerThanThePictureEveryCellStillSamplesAPixel) {
  FrameByFrame picture;
  picture.SetLayout({0, 0, 640, 200});  // 640 x 400 sub-pixels for 320 x 200
  Frame frame = GraphicsFrame();
  frame.pixels[199 * 320 + 319] = 63;  // the last pixel
  ScreenModel screen;
  EXPECT_EQ(screen.Read(picture.Render(frame)).size(), 640u * 200u);
  // The last two cells of the last row show it, in both halves; the one before is black.
  EXPECT_EQ(screen.At(199, 639), (ScreenModel::Cell{0xFFFFFF, 0xFFFFFF}));
  EXPECT_EQ(screen.At(199, 638), (ScreenModel::Cell{0xFFFFFF, 0xFFFFFF}));
  EXPECT_EQ(screen.At(199, 637), ScreenModel::Cell{});
}

// The colour the terminal should show for the PC pixel at (x, y): the DAC's, widened to 8 bits
// as the window widens it, in 24-bit colour; its nearest palette index in 256 colours.
uint32_t Expected(const Frame& frame, int x, int y, TerminalColours colours) {
  const size_t index = static_cast<size_t>(frame.pixels[static_cast<size_t>(y) * 320 + x]);
  const uint32_t rgb = uint32_t(platform::WidenDac(frame.dac[index * 3])) << 16 |
                       uint32_t(platform::WidenDac(frame.dac[index * 3 + 1])) << 8 |
                       platform::WidenDac(frame.dac[index * 3 + 2]);
  return colours == TerminalColours::k256 ? Nearest256Colour(rgb) : rgb;
}

// Frame after frame of moving stars, a block of a smooth gradient moving over black as the logo
// does (black where it has been), and a palette change, in both colour modes: whatever glyphs
// and colour reuse the output chooses, after every frame each half cell shows exactly the colour
// of the PC pixel under its centre, and so exactly what a full redraw shows.
TEST(TerminalPicture, AfterEveryFrameEachHalfCellShowsItsPixelExactly) {
  for (const TerminalColours colours : {TerminalColours::kTrueColour, TerminalColours::k256}) {
    SCOPED_TRACE(colours == TerminalColours::k256 ? "256 colours" : "24-bit");
    const CellLayout layout{3, 2, 97, 41};
    FrameByFrame picture{TerminalPicture(colours), Frame{}};
    picture.SetLayout(layout);
    ScreenModel screen(colours == TerminalColours::kTrueColour);
    Frame frame = GraphicsFrame();
    for (int i = 1; i < 16; ++i) {
      frame.dac[i * 3] = static_cast<uint8_t>(i * 4);
      frame.dac[i * 3 + 2] = static_cast<uint8_t>(63 - i * 4);
    }
    for (int i = 0; i < 64; ++i) {  // dark to light: the darkest are a step or two from black
      frame.dac[(16 + i) * 3 + 1] = static_cast<uint8_t>(i);
      frame.dac[(16 + i) * 3 + 2] = static_cast<uint8_t>(i / 2);
    }
    uint32_t seed = 1996;
    for (int step = 0; step < 12; ++step) {
      ++frame.refresh;
      for (int star = 0; star < 300; ++star) {
        seed = seed * 1103515245u + 12345u;
        frame.pixels[(seed >> 8) % frame.pixels.size()] = static_cast<uint8_t>(seed >> 28);
      }
      if (step == 6) frame.dac[5 * 3 + 1] = 40;  // one colour changes under the whole picture
      for (int y = 60; y < 120; ++y) {
        for (int x = 0; x < 128; ++x) {
          if (step > 0) frame.pixels[y * 320 + 40 + 3 * (step - 1) + x] = 0;
        }
        for (int x = 0; x < 128; ++x) {
          frame.pixels[y * 320 + 40 + 3 * step + x] = static_cast<uint8_t>(16 + (x + y) % 64);
        }
      }
      screen.Read(picture.Render(frame));

      ASSERT_EQ(screen.Cells().size(), size_t(layout.columns * layout.rows));
      for (int row = 0; row < layout.rows; ++row) {
        for (int column = 0; column < layout.columns; ++column) {
          // The centres of the cell's column and of its two halves, in PC pixels.
          const int x = (2 * column + 1) * 320 / (2 * layout.columns);
          const int upper = (4 * row + 1) * 200 / (4 * layout.rows);
          const int lower = (4 * row + 3) * 200 / (4 * layout.rows);
          const ScreenModel::Cell want{Expected(frame, x, upper, colours),
                                       Expected(frame, x, lower, colours)};
          ASSERT_EQ(screen.At(layout.row + row, layout.column + column), want)
              << "after frame " << step << " at cell " << row << "," << column << std::hex
              << ": shows " << screen.At(layout.row + row, layout.column + column).upper << "/"
              << screen.At(layout.row + row, layout.column + column).lower << ", wants "
              << want.upper << "/" << want.lower;
        }
      }
    }
  }
}

// After a glyph in the picture's last column a terminal may hold the cursor there, waiting to
// wrap, where a relative move would land one cell off: the move back is absolute.
TEST(TerminalPicture, AfterTheLastColumnTheCursorMovesAbsolutely) {
  FrameByFrame picture;
  picture.SetLayout({0, 0, 3, 1});  // PC columns 0..105, 106..212, 213..319
  Frame frame = GraphicsFrame();
  frame.dac[1 * 3] = 40;  // entry 1 red, entry 2 green: the outer cells' colours
  frame.dac[2 * 3 + 1] = 40;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      frame.pixels[y * 320 + x] = x >= 106 && x < 213 ? 63 : (y < 100 ? 1 : 2);
    }
  }
  const std::string out = picture.Render(frame);
  // The outer cells share their colours, so both go out before the middle one's.
  const size_t last = out.find("\x1b[3G");
  const size_t back = out.find("\x1b[1;2H");
  ASSERT_NE(back, std::string::npos) << out;
  EXPECT_TRUE(last == std::string::npos || last > back);
  ScreenModel screen;
  screen.Read(out);
  EXPECT_EQ(screen.At(0, 0), screen.At(0, 2));
  EXPECT_EQ(screen.At(0, 1), (ScreenModel::Cell{0xFFFFFF, 0xFFFFFF}));
}

TEST(TerminalPicture, BothNewColoursGoOutInOneSequence) {
  FrameByFrame picture;
  picture.SetLayout({0, 0, 2, 1});
  Frame frame = GraphicsFrame();
  frame.dac[0] = 10;  // entry 0: 40, 81, 121, not in the 256-colour palette
  frame.dac[1] = 20;
  frame.dac[2] = 30;
  const std::string out = picture.Render(frame);
  EXPECT_NE(out.find("\x1b[38;2;40;81;121;48;2;40;81;121m"), std::string::npos);
  EXPECT_EQ(out.find("m\x1b[48;"), std::string::npos);
}

TEST(TerminalPicture, Nearest256ColourIsTheCubeOrTheGreys) {
  const std::pair<uint32_t, int> cases[] = {
      {0x000000, 16},  {0xFFFFFF, 231}, {0xFF0000, 196}, {0x5F87AF, 67},
      {0x808080, 244}, {0x080808, 232}, {0xEEEEEE, 255}, {0x5E0001, 52},
  };
  for (const auto& [rgb, index] : cases) {
    EXPECT_EQ(Nearest256Colour(rgb), index) << std::hex << rgb;
  }
}

}  // namespace
}  // namespace host
