// The text screen's lines as the user's terminal gets them at the end.
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "host/text_screen.h"

namespace host {
namespace {

void Put(std::array<uint8_t, 4000>& screen, int row, int column, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    screen[(row * 80 + column + i) * 2] = static_cast<uint8_t>(text[i]);
    screen[(row * 80 + column + i) * 2 + 1] = 0x07;
  }
}

TEST(TextScreen, NonEmptyLinesTrimmedWithTheCodePageInUtf8) {
  std::array<uint8_t, 4000> screen{};  // mode 3 cleared: characters 0
  Put(screen, 0, 0, "Loader by Velkoran - KyRN '96   ");
  Put(screen, 1, 0, "^C");
  Put(screen, 3, 2, "\x82t\xe9");  // e acute, t, theta; indented by two blanks
  Put(screen, 24, 79, "\x01");     // a control character in the last cell
  const std::vector<std::string> lines = TextScreenLines(screen);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Loader by Velkoran - KyRN '96");
  EXPECT_EQ(lines[1], "^C");
  EXPECT_EQ(lines[2], "  \xc3\xa9t\xce\x98");
  EXPECT_EQ(lines[3], std::string(79, ' ') + "?");
}

TEST(TextScreen, ABlankScreenHasNoLines) {
  std::array<uint8_t, 4000> screen{};
  EXPECT_TRUE(TextScreenLines(screen).empty());
  screen.fill(' ');  // blanks with attribute 0x20: still nothing
  EXPECT_TRUE(TextScreenLines(screen).empty());
}

}  // namespace
}  // namespace host
