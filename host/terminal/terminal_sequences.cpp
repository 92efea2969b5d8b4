/*
 * Turns cursor moves and colours into bytes appended to the caller's string. A move is priced
 * first, by counting the digits each form would need, and only the cheapest form is then written.
 * AppendColours expects a palette index in the 256 and 16 colour modes, the kind Nearest256Colour
 * and Nearest16Colour return; in 24-bit mode it asks Exact256Colour for a shorter equal. Nothing
 * is remembered between calls, so the caller keeps track of where the cursor is and which colours
 * are set.
 */
#include "host/terminal/terminal_sequences.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

namespace host {
namespace {

// The 256-colour palette's cube levels; entries 232..255 are the greys 8, 18, ..., 238.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

// For values of 0 or more. Up to 99999 it agrees with what AppendNumber writes, which the length
// comparisons in AppendCursorMove rest on.
int Digits(int value) {
  return value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : value < 10000 ? 4 : 5;
}

// The value must not be negative: the first branch would turn -1 into '/'.
void AppendNumber(std::string& out, int value) {
  if (value < 10) {
    out += static_cast<char>('0' + value);
    return;
  }
  if (value < 1000) {
    const char digits[3] = {static_cast<char>('0' + value / 100),
                            static_cast<char>('0' + value / 10 % 10),
                            static_cast<char>('0' + value % 10)};
    // 42 fills the array with 0, 4, 2; starting one place on drops the leading zero.
    out.append(value < 100 ? digits + 1 : digits, value < 100 ? 2 : 3);
    return;
  }
  char digits[12];
  int count = 0;
  // The digits come out lowest first, so they are stored backwards and appended from the end.
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) out += digits[--count];
}

// CSI, an optional count (left out when it is 1, the default), the final byte.
void AppendRelative(std::string& out, int count, char final_byte) {
  out += "\x1b[";
  if (count != 1) AppendNumber(out, count);
  out += final_byte;
}

// Counts what AppendRelative writes: ESC, '[' and the final byte, plus the digits unless the count
// is 1. The two must change together, or AppendCursorMove compares wrong lengths.
int RelativeLength(int count) {
  return 3 + (count != 1 ? Digits(count) : 0);
}

int NearestLevel(int value) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    // A tie keeps the lower level: 115 is 20 away from both 95 and 135 and stays at 95.
    if (std::abs(kCubeLevels[i] - value) < std::abs(kCubeLevels[best] - value)) best = i;
  }
  return best;
}

// The 16 colours as xterm shows them.
constexpr std::array<uint32_t, 16> kAnsiColours = {
    0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
    0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// An unset variable reads as empty, so callers need no null check. The view points into the
// environment itself and holds only while that is unchanged.
std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

TerminalColours ColoursOffered() {
  const std::string_view colour_term = Environment("COLORTERM");
  const std::string_view term = Environment("TERM");
  // Tested before the name's other patterns, so "xterm-256color" with COLORTERM set to "truecolor"
  // gets 24-bit colour.
  if (colour_term == "truecolor" || colour_term == "24bit" || term.ends_with("-direct")) {
    return TerminalColours::kTrueColour;
  }
  if (term.starts_with("vt1") || term.starts_with("vt2")) return TerminalColours::kNone;
  if (term.find("256col") != std::string_view::npos) return TerminalColours::k256;
  // An unset TERM ends here too.
  return TerminalColours::k16;
}

uint8_t Nearest16Colour(uint32_t rgb) {
  int best = 0;
  int best_distance = 0;
  for (int i = 0; i < static_cast<int>(kAnsiColours.size()); ++i) {
    int distance = 0;
    for (const int shift : {16, 8, 0}) {
      const int d = static_cast<int>(rgb >> shift & 0xFF) -
                    static_cast<int>(kAnsiColours[static_cast<size_t>(i)] >> shift & 0xFF);
      distance += d * d;
    }
    // Entry 0 seeds the comparison; after that a tie keeps the lower index.
    if (i == 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return static_cast<uint8_t>(best);
}

uint8_t Nearest256Colour(uint32_t rgb) {
  const int red = static_cast<int>(rgb >> 16 & 0xFF);
  const int green = static_cast<int>(rgb >> 8 & 0xFF);
  const int blue = static_cast<int>(rgb & 0xFF);
  auto distance = [&](int r, int g, int b) {
    return (r - red) * (r - red) + (g - green) * (g - green) + (b - blue) * (b - blue);
  };
  const int r = NearestLevel(red);
  const int g = NearestLevel(green);
  const int b = NearestLevel(blue);
  const int cube = distance(kCubeLevels[r], kCubeLevels[g], kCubeLevels[b]);
  // Rounds the channels' mean to the nearest grey: 128 gives 125 / 10 = 12, the grey 8 + 120 =
  // 128. The clamp holds near-white means, such as 255 with step 25, to the last grey.
  const int grey_step = std::clamp(((red + green + blue) / 3 - 8 + 5) / 10, 0, 23);
  const int grey = 8 + 10 * grey_step;
  // On a tie the cube wins, so black is 16. Entries 0 to 15 are never returned, as terminals let
  // users recolour them.
  if (distance(grey, grey, grey) < cube) return static_cast<uint8_t>(232 + grey_step);
  return static_cast<uint8_t>(16 + 36 * r + 6 * g + b);
}

std::optional<uint8_t> Exact256Colour(uint32_t rgb) {
  const int red = static_cast<int>(rgb >> 16 & 0xFF);
  const int green = static_cast<int>(rgb >> 8 & 0xFF);
  const int blue = static_cast<int>(rgb & 0xFF);
  // Cube levels other than 0 end in 5 and the greys in 8, so no colour is in both and the order of
  // the tests does not matter.
  if (red == green && green == blue && red >= 8 && red <= 238 && (red - 8) % 10 == 0) {
    return static_cast<uint8_t>(232 + (red - 8) / 10);
  }
  auto level = [](int value) {
    const auto* found = std::find(kCubeLevels.begin(), kCubeLevels.end(), value);
    return found == kCubeLevels.end() ? -1 : static_cast<int>(found - kCubeLevels.begin());
  };
  const int r = level(red);
  const int g = level(green);
  const int b = level(blue);
  if (r < 0 || g < 0 || b < 0) return std::nullopt;
  // 0x5F87FF has levels 1, 2 and 5: 16 + 36 + 12 + 5 = 69.
  return static_cast<uint8_t>(16 + 36 * r + 6 * g + b);
}

void AppendCursorMove(std::string& out, const CursorPlace& from, int row, int column) {
  if (from.known && from.row == row && from.column == column) return;
  // The absolute move (CUP), 1-based, leaving out a column of 1.
  int best = 3 + Digits(row + 1) + (column > 0 ? 1 + Digits(column + 1) : 0);
  char kind = 'H';
  int count = 0;
  // Within row 4, from column 9 to 12, the absolute move "5;13H" takes 7 bytes with its
  // introducer, 'G' 5 and "3C" 4, so the relative one wins. The distance is at least 1, as an
  // equal place has already returned.
  if (from.known && from.row == row) {
    const int distance = std::abs(column - from.column);
    const char relative = column > from.column ? 'C' : 'D';
    if (RelativeLength(distance) < best) best = RelativeLength(distance), kind = relative;
    if (3 + Digits(column + 1) < best) best = 3 + Digits(column + 1), kind = 'G';
    // Chosen after both comparisons, since 'G' takes a 1-based column but 'C' and 'D' a distance.
    count = kind == 'G' ? column + 1 : distance;
  } else if (from.known && from.column == column) {
    const int distance = std::abs(row - from.row);
    const char relative = row > from.row ? 'B' : 'A';
    if (RelativeLength(distance) < best) best = RelativeLength(distance), kind = relative;
    if (3 + Digits(row + 1) < best) best = 3 + Digits(row + 1), kind = 'd';
    count = kind == 'd' ? row + 1 : distance;
  }
  if (kind == 'H') {
    out += "\x1b[";
    AppendNumber(out, row + 1);
    if (column > 0) {
      out += ';';
      AppendNumber(out, column + 1);
    }
    out += 'H';
  } else if (kind == 'G' || kind == 'd') {
    out += "\x1b[";
    AppendNumber(out, count);
    out += kind;
  } else {
    AppendRelative(out, count, kind);
  }
}

void AppendColours(std::string& out, TerminalColours colours, const uint32_t* foreground,
                   const uint32_t* background) {
  if (colours == TerminalColours::kNone) return;
  if (colours == TerminalColours::k16) {
    // 30-37 and 90-97 the foregrounds, 40-47 and 100-107 the backgrounds.
    auto append16 = [&](int normal_base, int bright_base, uint32_t index) {
      AppendNumber(out,
                   static_cast<int>(index < 8 ? normal_base + index : bright_base + index - 8));
    };
    out += "\x1b[";
    // Index 9 becomes 90 + 9 - 8 = 91 as a foreground and 101 as a background.
    if (foreground != nullptr) append16(30, 90, *foreground & 0x0F);
    if (foreground != nullptr && background != nullptr) out += ';';
    if (background != nullptr) append16(40, 100, *background & 0x0F);
    out += 'm';
    return;
  }
  auto append = [&](const char* which, uint32_t colour) {
    out += which;
    std::optional<uint8_t> index;
    if (colours == TerminalColours::k256) {
      index = static_cast<uint8_t>(colour);
    } else {
      // An exact entry saves bytes without changing the colour: 0x5F87FF goes out as "38;5;69"
      // instead of "38;2;95;135;255".
      index = Exact256Colour(colour);
    }
    if (index) {
      out += "5;";
      AppendNumber(out, *index);
      return;
    }
    out += "2;";
    AppendNumber(out, static_cast<int>(colour >> 16 & 0xFF));
    out += ';';
    AppendNumber(out, static_cast<int>(colour >> 8 & 0xFF));
    out += ';';
    AppendNumber(out, static_cast<int>(colour & 0xFF));
  };
  // With both pointers null this would come out as a bare "\x1b[m", which resets all attributes;
  // hence at least one colour must be given.
  out += "\x1b[";
  if (foreground != nullptr) append("38;", *foreground);
  if (foreground != nullptr && background != nullptr) out += ';';
  if (background != nullptr) append("48;", *background);
  out += 'm';
}

}  // namespace host
