// e2e-pane-check: the terminal front end's picture, as tmux holds it, against intro-capture's
// refreshes.
//
//   e2e-pane-check PANE CAPTURE_DIR
//
// PANE is `tmux capture-pane -p -e -N` of the intro in 24-bit colour: lines of half-block glyphs
// and spaces with SGR colour sequences between them. The picture is the box of cells that have a
// colour of their own (the border keeps the terminal's default colours). Each half cell shows the
// PC pixel under its centre; the check holds when one captured refresh agrees with every half
// cell: where that refresh shows the logo, the half cell shows exactly the logo pixel's colour
// (the palette of the PNG, the DAC widened to 8 bits); elsewhere exactly black or the colour of
// a star. The live run's stars lie elsewhere than the capture's (the program seeds its random
// numbers from the time of day), so they are only counted: no more half cells show a star than
// the refresh has star pixels.
//
// Exit code 0 when the check holds, 1 with a one-line reason when not, 2 for bad arguments.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "formats/indexed_png.h"

namespace {

constexpr uint8_t kFirstLogoIndex = 65;  // 64 is the logo's transparent index
constexpr uint8_t kDimmestStar = 16;
constexpr uint8_t kBrightestStar = 63;
constexpr uint32_t kBlack = 0;
constexpr int kDefault = -1;  // the terminal's own colour

int Fail(const std::string& reason) {
  std::fprintf(stderr, "e2e-pane-check: %s\n", reason.c_str());
  return 1;
}

// xterm's 256-colour palette from 16 on: the 6 x 6 x 6 cube, then 24 greys.
std::optional<uint32_t> PaletteEntry(int index) {
  static constexpr int kLevels[] = {0, 95, 135, 175, 215, 255};
  if (index < 16 || index > 255) return std::nullopt;  // the 16 themeable colours: not exact
  if (index >= 232) return uint32_t(8 + 10 * (index - 232)) * 0x010101u;
  const int cube = index - 16;
  return uint32_t(kLevels[cube / 36]) << 16 | uint32_t(kLevels[cube / 6 % 6]) << 8 |
         uint32_t(kLevels[cube % 6]);
}

struct HalfCells {
  int columns = 0;
  int rows = 0;                   // cell rows; twice as many half rows
  std::vector<uint32_t> colours;  // per half row, per column: 0xRRGGBB
};

// Reads the pane into cells of (foreground, background, glyph) and returns the picture's half
// cells, or a reason in `error`.
std::optional<HalfCells> ReadPane(const std::string& text, std::string& error) {
  struct Cell {
    int foreground = kDefault;
    int background = kDefault;
    int upper = kDefault;
    int lower = kDefault;
  };
  std::vector<std::vector<Cell>> lines(1);
  int foreground = kDefault;
  int background = kDefault;
  for (size_t at = 0; at < text.size();) {
    if (text[at] == '\n') {
      lines.emplace_back();
      ++at;
      continue;
    }
    if (text.compare(at, 2, "\x1b[") == 0) {
      const size_t end = text.find('m', at);
      if (end == std::string::npos) {
        error = "an escape sequence other than a colour in the pane";
        return std::nullopt;
      }
      std::vector<int> numbers;
      for (size_t start = at + 2; start <= end;) {
        const size_t stop = text.find_first_of(";m", start);
        numbers.push_back(stop == start ? 0 : std::stoi(text.substr(start, stop - start)));
        start = stop + 1;
      }
      for (size_t i = 0; i < numbers.size(); ++i) {
        const int n = numbers[i];
        if (n == 0) {
          foreground = background = kDefault;
        } else if (n == 39) {
          foreground = kDefault;
        } else if (n == 49) {
          background = kDefault;
        } else if ((n == 38 || n == 48) && i + 1 < numbers.size()) {
          int& target = n == 38 ? foreground : background;
          if (numbers[i + 1] == 2 && i + 4 < numbers.size()) {
            target = numbers[i + 2] << 16 | numbers[i + 3] << 8 | numbers[i + 4];
            i += 4;
          } else if (numbers[i + 1] == 5 && i + 2 < numbers.size()) {
            const std::optional<uint32_t> entry = PaletteEntry(numbers[i + 2]);
            if (!entry) {
              error = "palette colour " + std::to_string(numbers[i + 2]) + " is not an exact one";
              return std::nullopt;
            }
            target = static_cast<int>(*entry);
            i += 2;
          } else {
            error = "a colour sequence it cannot read";
            return std::nullopt;
          }
        } else {
          error = "SGR " + std::to_string(n) + " in the picture";
          return std::nullopt;
        }
      }
      at = end + 1;
      continue;
    }
    Cell cell{foreground, background};
    if (text.compare(at, 3, "\xE2\x96\x80") == 0) {
      cell.upper = foreground, cell.lower = background, at += 3;
    } else if (text.compare(at, 3, "\xE2\x96\x84") == 0) {
      cell.upper = background, cell.lower = foreground, at += 3;
    } else if (text.compare(at, 3, "\xE2\x96\x88") == 0) {
      cell.upper = cell.lower = foreground, at += 3;
    } else if (text[at] == ' ') {
      cell.upper = cell.lower = background, at += 1;
    } else {
      error = "a character other than a block or a space in the pane";
      return std::nullopt;
    }
    lines.back().push_back(cell);
  }
  // The picture: the box of cells with a colour of their own.
  int top = -1, bottom = -1, left = -1, right = -1;
  for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
    for (int column = 0; column < static_cast<int>(lines[row].size()); ++column) {
      const Cell& cell = lines[row][column];
      if (cell.foreground == kDefault && cell.background == kDefault) continue;
      if (top < 0) top = row;
      bottom = row;
      left = left < 0 ? column : std::min(left, column);
      right = std::max(right, column);
    }
  }
  if (top < 0) {
    error = "no picture in the pane";
    return std::nullopt;
  }
  HalfCells cells;
  cells.columns = right - left + 1;
  cells.rows = bottom - top + 1;
  cells.colours.resize(static_cast<size_t>(cells.columns) * cells.rows * 2);
  for (int row = 0; row < cells.rows; ++row) {
    for (int column = 0; column < cells.columns; ++column) {
      const std::vector<Cell>& line = lines[static_cast<size_t>(top + row)];
      const size_t x = static_cast<size_t>(left + column);
      const Cell cell = x < line.size() ? line[x] : Cell{};
      if (cell.upper == kDefault || cell.lower == kDefault) {
        error = "a cell of the picture without a colour of its own, row " +
                std::to_string(top + row) + " column " + std::to_string(x);
        return std::nullopt;
      }
      const size_t upper = static_cast<size_t>(row * 2) * cells.columns + column;
      cells.colours[upper] = static_cast<uint32_t>(cell.upper);
      cells.colours[upper + cells.columns] = static_cast<uint32_t>(cell.lower);
    }
  }
  return cells;
}

uint32_t Colour(const formats::IndexedImage& image, uint8_t index) {
  const uint8_t* entry = &image.palette[index * 3u];
  return uint32_t{entry[0]} << 16 | uint32_t{entry[1]} << 8 | entry[2];
}

// How many half cells disagree with the refresh (one more when more of them show stars than the
// refresh has).
int Disagreements(const HalfCells& cells, const formats::IndexedImage& refresh) {
  std::vector<uint32_t> stars;
  for (int i = kDimmestStar; i <= kBrightestStar; ++i) {
    stars.push_back(Colour(refresh, static_cast<uint8_t>(i)));
  }
  int star_pixels = 0;
  for (const uint8_t index : refresh.pixels) {
    star_pixels += index >= kDimmestStar && index <= kBrightestStar;
  }
  int wrong = 0;
  int shown_stars = 0;
  const int half_rows = cells.rows * 2;
  for (int half_row = 0; half_row < half_rows; ++half_row) {
    const int y = (2 * half_row + 1) * refresh.height / (2 * half_rows);
    for (int column = 0; column < cells.columns; ++column) {
      const int x = (2 * column + 1) * refresh.width / (2 * cells.columns);
      const uint8_t index = refresh.pixels[static_cast<size_t>(y) * refresh.width + x];
      const uint32_t shown = cells.colours[static_cast<size_t>(half_row) * cells.columns + column];
      if (index >= kFirstLogoIndex) {
        wrong += shown != Colour(refresh, index);
      } else if (shown != kBlack) {
        const bool star = std::find(stars.begin(), stars.end(), shown) != stars.end();
        shown_stars += star;
        wrong += !star;
      }
    }
  }
  return wrong + (shown_stars > star_pixels ? 1 : 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: e2e-pane-check PANE CAPTURE_DIR\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return Fail(std::string("cannot open ") + argv[1]);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  const std::optional<HalfCells> cells = ReadPane(text, error);
  if (!cells) return Fail(error);

  std::vector<std::filesystem::path> refreshes;
  for (const auto& entry : std::filesystem::directory_iterator(argv[2])) {
    if (entry.path().extension() == ".png") refreshes.push_back(entry.path());
  }
  int fewest = -1;
  std::string nearest;
  for (const std::filesystem::path& path : refreshes) {
    formats::IndexedImage refresh;
    if (!formats::ReadIndexedPng(path.string(), refresh, error)) return Fail(error);
    bool logo = false;
    for (const uint8_t index : refresh.pixels) logo = logo || index >= kFirstLogoIndex;
    if (!logo) continue;
    const int wrong = Disagreements(*cells, refresh);
    if (wrong == 0) {
      std::printf("the pane's %d x %d half cells match %s\n", cells->columns, cells->rows * 2,
                  path.filename().c_str());
      return 0;
    }
    if (fewest < 0 || wrong < fewest) fewest = wrong, nearest = path.filename().string();
  }
  if (fewest < 0) return Fail("no captured refresh shows the logo");
  return Fail("the pane matches none of the " + std::to_string(refreshes.size()) +
              " refreshes; the nearest, " + nearest + ", differs in " + std::to_string(fewest) +
              " of " + std::to_string(cells->columns * cells->rows * 2) + " half cells");
}
