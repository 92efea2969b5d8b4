// Outside text shown on a terminal: controls and broken UTF-8 escaped, the rest as it stands.
#include "formats/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs a table of raw strings through one function and compares the result with the text expected
// on screen, where each escaped byte becomes a backslash and three octal digits, so 0x9b is \233.
struct Case {
  const char* name;
  std::string text;
  std::string shown;
};

TEST(PrintableTextTest, ShowsControlsAndBrokenUtf8AsOctalEscapes) {
  // Some literals are split because a hex escape would otherwise take the following 2 as another
  // digit. The zero byte needs an explicit length of 3.
  const Case cases[] = {
      {"plain text stays", "tune 1.rad", "tune 1.rad"},
      {"a title sequence", "evil\x1b]2;TITLE\x07", "evil\\033]2;TITLE\\007"},
      {"a clear-screen sequence", "bad\x1b[2J", "bad\\033[2J"},
      {"line ends and tabs", "a\r\nb\tc", "a\\015\\012b\\011c"},
      {"DEL", "x\x7fy", "x\\177y"},
      {"valid UTF-8 stays", "\xe2\x96\x88 caf\xc3\xa9", "\xe2\x96\x88 caf\xc3\xa9"},
      {"a C1 CSI as UTF-8",
       "\xc2\x9b"
       "2J",
       "\\302\\2332J"},
      {"a raw 8-bit CSI",
       "\x9b"
       "2J",
       "\\2332J"},
      {"a truncated sequence", "ab\xe2\x96", "ab\\342\\226"},
      {"an overlong slash", "\xc0\xaf", "\\300\\257"},
      {"a surrogate", "\xed\xa0\x80", "\\355\\240\\200"},
      {"a zero byte", std::string("a\0b", 3), "a\\000b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formats::Printable(c.text), c.shown) << c.name;
  }
}

}  // namespace
