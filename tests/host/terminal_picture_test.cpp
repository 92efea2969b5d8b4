// The picture as half blocks: what goes to the terminal, and only what changed.
#include <gtest/gtest.h>

#include <string>

#include "host/terminal_picture.h"

namespace host {
namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

Frame GraphicsFrame() {
  Frame frame;
  frame.refresh = 1;
  frame.video_mode = kGraphicsMode;
  frame.dac[63 * 3] = frame.dac[63 * 3 + 1] = frame.dac[63 * 3 + 2] = 63;  // entry 63 white
  return frame;
}

TEST(TerminalPicture, FirstFrameDrawsEveryCellThenOnlyChangesGoOut) {
  TerminalPicture picture;
  picture.SetLayout({2, 1, 40, 15});
  Frame frame = GraphicsFrame();
  const std::string first = picture.Render(frame);
  EXPECT_EQ(Count(first, "\xE2\x96\x80"), 40u * 15u);
  EXPECT_NE(first.find("\x1b[2;3H"), std::string::npos);  // the layout's first cell
  // The same picture again: nothing to write.
  EXPECT_TRUE(picture.Render(frame).empty());

  // One star in the upper half of the cell at column 10, row 4 (PC columns 80..87, rows 53..59).
  frame.pixels[53 * 320 + 80] = 63;
  const std::string one = picture.Render(frame);
  EXPECT_EQ(Count(one, "\xE2\x96\x80"), 1u);
  EXPECT_NE(one.find("\x1b[6;13H"), std::string::npos);
  // Averaged in linear light, one white pixel of 56 still shows (level 36 of 255, where a plain
  // average of the 8-bit values would give 4).
  const size_t colour = one.find("\x1b[38;2;");
  ASSERT_NE(colour, std::string::npos);
  const int level = std::stoi(one.substr(colour + 7));
  EXPECT_GE(level, 30);
  EXPECT_LE(level, 42);
  EXPECT_NE(one.find("\x1b[48;2;0;0;0m"), std::string::npos);  // the lower half stays black
}

TEST(TerminalPicture, TextModeIsBlackAndANewLayoutRedrawsAll) {
  TerminalPicture picture;
  picture.SetLayout({0, 0, 10, 4});
  Frame frame = GraphicsFrame();
  frame.pixels.fill(63);
  const std::string white = picture.Render(frame);
  EXPECT_NE(white.find("\x1b[38;2;255;255;255m"), std::string::npos);
  frame.video_mode = 0x03;  // text mode shows black, whatever the frame buffer holds
  const std::string black = picture.Render(frame);
  EXPECT_EQ(Count(black, "\xE2\x96\x80"), 40u);
  EXPECT_NE(black.find("\x1b[38;2;0;0;0m"), std::string::npos);
  picture.SetLayout({0, 0, 10, 4});
  const std::string again = picture.Render(frame);
  EXPECT_EQ(again.rfind("\x1b[0m\x1b[2J", 0), 0u);  // cleared first
  EXPECT_EQ(Count(again, "\xE2\x96\x80"), 40u);
}

TEST(TerminalPicture, LargerThanThePictureEveryCellStillSamplesAPixel) {
  TerminalPicture picture;
  picture.SetLayout({0, 0, 640, 200});  // 640 x 400 sub-pixels for 320 x 200
  Frame frame = GraphicsFrame();
  frame.pixels[199 * 320 + 319] = 63;  // the last pixel
  const std::string out = picture.Render(frame);
  EXPECT_EQ(Count(out, "\xE2\x96\x80"), 640u * 200u);
  // The last two cells of the last row show it, in both halves.
  EXPECT_NE(out.rfind("\x1b[38;2;255;255;255m\x1b[48;2;255;255;255m\xE2\x96\x80\xE2\x96\x80"),
            std::string::npos);
}

}  // namespace
}  // namespace host
