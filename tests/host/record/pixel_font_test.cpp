// The pixel font's cells: printable ASCII leaves the cell's last column and row as the gap to the
// next cell; a box-drawing character's arms reach the edges they name, on the same rows and
// columns as a neighbour's, so that lines of them join as on the PC's text screen.
#include "host/record/pixel_font.h"

#include <gtest/gtest.h>

namespace host {
namespace {

bool Lit(const GlyphRows& glyph, int x, int y) {
  return (glyph[size_t(y)] & (0x20 >> x)) != 0;
}

TEST(PixelFontTest, PrintableAsciiLeavesTheGapAndDrawsEveryCharacterButTheSpace) {
  for (int code = 0x20; code < 0x7F; ++code) {
    SCOPED_TRACE(std::string(1, char(code)));
    const GlyphRows glyph = GlyphOf(uint8_t(code));
    int lit = 0;
    for (int y = 0; y < kGlyphRows; ++y) {
      for (int x = 0; x < kGlyphColumns; ++x) lit += Lit(glyph, x, y);
      EXPECT_FALSE(Lit(glyph, kGlyphColumns - 1, y));
    }
    EXPECT_EQ(glyph[kGlyphRows - 1], 0);
    EXPECT_EQ(lit == 0, code == ' ');
  }
  // Distinct characters look distinct, where a reader could mix them up.
  for (const auto& [a, b] : {std::pair{'0', 'O'}, {'1', 'l'}, {'5', 'S'}, {'8', 'B'}}) {
    EXPECT_NE(GlyphOf(uint8_t(a)), GlyphOf(uint8_t(b))) << a << b;
  }
}

TEST(PixelFontTest, BoxDrawingCharactersJoinTheirNeighbours) {
  struct Join {
    uint8_t first, second;  // side by side (or the second below the first)
    bool below;
    const char* what;
  };
  const Join joins[] = {
      {0xC4, 0xC4, false, "single line across"},    {0xCD, 0xCD, false, "double line across"},
      {0xDA, 0xBF, false, "single corners across"}, {0xC9, 0xBB, false, "double corners across"},
      {0xB3, 0xB3, true, "single line down"},       {0xBA, 0xBA, true, "double line down"},
      {0xDA, 0xC0, true, "single corners down"},    {0xC9, 0xC8, true, "double corners down"},
      {0xC3, 0xB4, false, "tees across"},           {0xC2, 0xC1, true, "tees down"},
      {0xC5, 0xC5, false, "crosses across"},        {0xCE, 0xCE, true, "double crosses down"},
  };
  for (const Join& j : joins) {
    SCOPED_TRACE(j.what);
    const GlyphRows a = GlyphOf(j.first);
    const GlyphRows b = GlyphOf(j.second);
    int joined = 0;
    if (j.below) {
      for (int x = 0; x < kGlyphColumns; ++x) {
        EXPECT_EQ(Lit(a, x, kGlyphRows - 1), Lit(b, x, 0)) << "column " << x;
        joined += Lit(a, x, kGlyphRows - 1);
      }
    } else {
      for (int y = 0; y < kGlyphRows; ++y) {
        EXPECT_EQ(Lit(a, kGlyphColumns - 1, y), Lit(b, 0, y)) << "row " << y;
        joined += Lit(a, kGlyphColumns - 1, y);
      }
    }
    EXPECT_GT(joined, 0) << "the arms reach the edge";
  }
  // The full block fills the cell, the halves half of it.
  for (int y = 0; y < kGlyphRows; ++y) EXPECT_EQ(GlyphOf(0xDB)[size_t(y)], 0x3F);
  EXPECT_EQ(GlyphOf(0xDF)[0], 0x3F);
  EXPECT_EQ(GlyphOf(0xDF)[kGlyphRows - 1], 0);
}

}  // namespace
}  // namespace host
