/*
 * Paints a 1920 x 1080 picture of a playing tune as palette indices in one pixel buffer. The
 * constructor splits the description into lines and fills the palette; Draw then repaints the
 * whole buffer from the background up, so nothing carries over from the picture before. Rectangles
 * and glyphs go through Fill, which clips, while scope traces are written straight into the
 * buffer. Later painting covers earlier, so each panel goes down before its text. Pattern rows are
 * laid out as text on first use and reused by later pictures.
 */
#include "host/record/music_picture.h"

#include <algorithm>

#include "host/record/pixel_font.h"
#include "playback/pattern_grid.h"
#include "playback/pattern_view.h"
#include "playback/scope_trace.h"
#include "player/tune_format.h"

namespace host {
namespace {

constexpr int kMargin = 16;
constexpr int kHeaderScale = 3;  // the title: 18 x 24 pixel cells
constexpr int kTextScale = 2;    // the rest: 12 x 16 pixel cells
constexpr int kCellWidth = kGlyphColumns * kTextScale;
constexpr int kCellHeight = kGlyphRows * kTextScale;
constexpr int kLineHeight = kCellHeight + 4;  // rows of text a little apart
constexpr int kHeaderHeight = 56;
constexpr int kScopeGrid = 3;
// (1920 - 4 x 16) / 3 = 618; the 2 pixels left over widen the right margin.
constexpr int kScopeWidth = (kMusicPictureColumns - (kScopeGrid + 1) * kMargin) / kScopeGrid;
constexpr int kScopeHeight = 168;
constexpr int kScopeBorder = 2;
constexpr int kLowerTop = kHeaderHeight + kScopeGrid * (kScopeHeight + kMargin);
// The lower panels start at row 608, which leaves 1080 - 608 - 16 = 456 rows.
constexpr int kLowerHeight = kMusicPictureRows - kLowerTop - kMargin;
// The pattern view: the line number and the nine channels' columns, with a cell either side.
constexpr int kPatternWidth = 104 * kCellWidth;
// Its rows: the header, then the lines around the cursor row.
constexpr int kPatternRows = (kLowerHeight - kCellHeight) / kLineHeight;

struct Colour {
  uint8_t r, g, b;
};
// In the order of Ink, since entry i is stored under index i; a new entry needs its enumerator
// before kFirstTrace, or the first trace would overwrite its colour.
constexpr Colour kInks[] = {
    {8, 8, 16},       // background
    {20, 20, 36},     // panel
    {64, 64, 96},     // frame
    {44, 44, 68},     // zero line
    {128, 128, 150},  // dim text
    {232, 232, 244},  // text
    {48, 48, 116},    // cursor bar
    {255, 196, 72},   // accent
};
constexpr Colour kTraces[kScopeChannels] = {
    {96, 255, 128}, {96, 220, 255},  {255, 128, 96}, {255, 220, 96},  {200, 128, 255},
    {255, 96, 200}, {128, 255, 220}, {220, 255, 96}, {160, 176, 255},
};

constexpr uint8_t InkIndex(Ink ink) {
  return static_cast<uint8_t>(ink);
}

PictureRect LowerPanel(bool pattern) {
  if (pattern) return {kMargin, kLowerTop, kPatternWidth, kLowerHeight};
  const int x = 2 * kMargin + kPatternWidth;
  return {x, kLowerTop, kMusicPictureColumns - kMargin - x, kLowerHeight};
}

// The description's lines as stored: CR LF, LF or CR end one, a tab is a space.
std::vector<std::string> DescriptionLines(std::span<const uint8_t> tune) {
  const player::TuneLayout layout = player::WalkTune(tune);
  std::vector<std::string> lines;
  if (layout.description == player::kNone || layout.description_size == 0) return lines;
  // The last byte that the size counts is left out; the return on size 0 above keeps the
  // subtraction from wrapping.
  const auto text = tune.subspan(layout.description, layout.description_size - 1);
  std::string line;
  // Goes one step past the end, to store a last line that has no line end.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
      // Empty lines are kept, but a final line end adds none: "A" CR LF CR LF gives "A" and "".
      if (i < text.size() || !line.empty()) lines.push_back(line);
      line.clear();
      if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
    } else {
      line += text[i] == '\t' ? ' ' : char(text[i]);
    }
  }
  return lines;
}

}  // namespace

// description_ is read from the member tune_, as the parameter has been moved from by then; this
// needs tune_ declared before description_ in the class.
MusicPicture::MusicPicture(std::string name, std::vector<uint8_t> tune)
    : name_(std::move(name)),
      tune_(std::move(tune)),
      description_(DescriptionLines(tune_)),
      pixels_(size_t(kMusicPictureColumns) * kMusicPictureRows, 0) {
  auto set = [this](int index, Colour c) {
    palette_[size_t(3 * index)] = c.r;
    palette_[size_t(3 * index + 1)] = c.g;
    palette_[size_t(3 * index + 2)] = c.b;
  };
  for (int i = 0; i < int(std::size(kInks)); ++i) set(i, kInks[i]);
  for (int k = 0; k < kScopeChannels; ++k) set(InkIndex(Ink::kFirstTrace) + k, kTraces[k]);
}

// Channels fill the grid row by row: channel 4 is column 1, row 1, so its frame starts at (650,
// 240) and its area is 614 x 164 at (652, 242).
PictureRect MusicPicture::ScopeArea(int channel) {
  const int column = channel % kScopeGrid;
  const int row = channel / kScopeGrid;
  const int x = kMargin + column * (kScopeWidth + kMargin);
  const int y = kHeaderHeight + row * (kScopeHeight + kMargin);
  return {x + kScopeBorder, y + kScopeBorder, kScopeWidth - 2 * kScopeBorder,
          kScopeHeight - 2 * kScopeBorder};
}

// Clamping both edges cuts a rectangle that crosses the border and leaves nothing of one wholly
// outside. The width must not be negative, as std::fill needs x0 <= x1.
void MusicPicture::Fill(const PictureRect& area, Ink ink) {
  const int x0 = std::clamp(area.x, 0, kMusicPictureColumns);
  const int x1 = std::clamp(area.x + area.width, 0, kMusicPictureColumns);
  const int y0 = std::clamp(area.y, 0, kMusicPictureRows);
  const int y1 = std::clamp(area.y + area.height, 0, kMusicPictureRows);
  for (int y = y0; y < y1; ++y) {
    uint8_t* row = pixels_.data() + size_t(y) * kMusicPictureColumns;
    std::fill(row + x0, row + x1, InkIndex(ink));
  }
}

void MusicPicture::Text(int x, int y, int scale, std::string_view text, Ink ink) {
  for (const char c : text) {
    const GlyphRows glyph = GlyphOf(uint8_t(c));
    for (int gy = 0; gy < kGlyphRows; ++gy) {
      for (int gx = 0; gx < kGlyphColumns; ++gx) {
        // Bit 5 is the leftmost column. Clear bits are not painted, so the panel or the cursor bar
        // shows between the strokes.
        if ((glyph[size_t(gy)] & (0x20 >> gx)) == 0) continue;
        Fill({x + gx * scale, y + gy * scale, scale, scale}, ink);
      }
    }
    x += kGlyphColumns * scale;
  }
}

void MusicPicture::DrawScope(int channel, std::span<const int16_t> history) {
  const PictureRect area = ScopeArea(channel);
  Fill({area.x - kScopeBorder, area.y - kScopeBorder, area.width + 2 * kScopeBorder,
        area.height + 2 * kScopeBorder},
       Ink::kFrame);
  Fill(area, Ink::kPanel);
  const int middle = area.y + area.height / 2;
  Fill({area.x, middle, area.width, 1}, Ink::kZeroLine);
  // +1 at the top row of the area, -1 at its bottom row.
  const float half = float(area.height - 1) / 2;
  // With 164 rows half is 81.5: level 1 gives row 0, level 0 row 82, the zero line, and level -1
  // row 163.
  auto row_of = [&](float level) { return area.y + int(half - level * half + 0.5f); };
  const playback::ScopeTrace trace =
      playback::TraceScope(history, playback::kScopeWindowSamples, area.width);
  const uint8_t ink = uint8_t(InkIndex(Ink::kFirstTrace) + channel);
  for (int x = 0; x < int(trace.columns.size()); ++x) {
    const int top = row_of(trace.columns[size_t(x)].high);
    const int bottom = row_of(trace.columns[size_t(x)].low);
    // Both ends are drawn, so a column with equal high and low still gets a pixel. Nothing clips
    // here: the levels must lie within -1 to 1, and the columns within the area's width.
    for (int y = top; y <= bottom; ++y)
      pixels_[size_t(y) * kMusicPictureColumns + area.x + x] = ink;
  }
  Text(area.x + 6, area.y + 6, kTextScale, std::to_string(channel + 1), Ink::kDim);
}

const std::vector<std::string>& MusicPicture::PatternRows(uint16_t order_pos,
                                                          const playback::PatternColumns& columns) {
  // The key is the order entry alone, so `columns` matters only on the first call for it;
  // DrawPattern derives it from a fixed panel width, so it does not vary. A std::map keeps its
  // elements in place, so the returned reference outlives later insertions.
  auto [it, added] = pattern_rows_.try_emplace(order_pos);
  if (added) {
    for (int line = 0; line < playback::kPatternLines; ++line) {
      const auto entries = playback::PatternLine(tune_, order_pos, uint8_t(line));
      // A line without a value still gets a row, so that rows can be indexed by line number.
      it->second.push_back(playback::PatternRowText(
          line, entries.value_or(std::vector<playback::LineEntry>{}), columns));
    }
  }
  return it->second;
}

void MusicPicture::PatternText(int x, int y, std::string_view text, Ink ink, bool dim_empty) {
  // The line number (or the header's "ln"), then each column after its '|': an entry in full
  // ink, an empty one dim; the separators in the frame's ink.
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('|', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view column = text.substr(at, end - at);
    const bool empty = at > 0 && column.find_first_not_of("- ") == std::string_view::npos;
    Text(x + int(at) * kCellWidth, y, kTextScale, column, empty && dim_empty ? Ink::kDim : ink);
    if (end < text.size()) Text(x + int(end) * kCellWidth, y, kTextScale, "|", Ink::kFrame);
    // Text offsets are cell offsets too, which keeps the grid aligned: in "00|---" the bar is in
    // cell 2 and the dashes start in cell 3.
    at = end + 1;
  }
}

void MusicPicture::DrawPattern(const playback::SessionPosition& position) {
  const PictureRect panel = LowerPanel(true);
  Fill(panel, Ink::kPanel);
  // The grid the terminal and the page lay out, in the panel's width less a cell either side.
  const playback::PatternColumns columns = playback::FitColumns(panel.width / kCellWidth - 2);
  const int x = panel.x + kCellWidth;
  const int top = panel.y + kCellHeight / 2;
  PatternText(x, top, playback::PatternHeaderText(columns), Ink::kDim, false);
  const std::vector<std::string>& rows = PatternRows(position.order_pos, columns);
  // Of the 22 rows that fit, the header takes one and leaves 21 for lines.
  const playback::PatternWindow window = playback::LinesAround(position.line, kPatternRows - 1);
  const int first = top + kLineHeight;
  // Painted before the text, which it would otherwise cover; the bar starts 3 pixels above the
  // 16-pixel glyphs and ends 1 below.
  Fill({panel.x, first + window.cursor_row * kLineHeight - 3, panel.width, kLineHeight},
       Ink::kCursor);
  for (int row = 0; row < int(window.lines.size()); ++row) {
    const int line = window.lines[size_t(row)];
    // A negative number marks a row with no line to show and must not index `rows`.
    if (line < 0) continue;
    const bool cursor = row == window.cursor_row;
    PatternText(x, first + row * kLineHeight, rows[size_t(line)],
                cursor ? Ink::kAccent : Ink::kText, !cursor);
  }
}

void MusicPicture::DrawDescription() {
  const PictureRect panel = LowerPanel(false);
  Fill(panel, Ink::kPanel);
  const size_t columns = size_t(panel.width / kCellWidth - 2);
  int y = panel.y + kCellHeight / 2;
  for (const std::string& stored : description_) {
    // A line wider than the panel goes on below, broken after its last space that fits (or at
    // the width, for a word longer than that).
    std::string_view rest = stored;
    // The body runs at least once, so an empty stored line still takes up a row.
    do {
      // Text that would cross the panel's bottom is not drawn; 22 rows fit.
      if (y + kCellHeight > panel.y + panel.height) return;
      size_t take = std::min(rest.size(), columns);
      if (take < rest.size()) {
        // Looks one character past the width, so that a word ending exactly there stays whole: at
        // 50 columns, spaces at 45 and 50 give a take of 50.
        const size_t space = rest.substr(0, take + 1).rfind(' ');
        // A break at position 0 would spend a row on no text.
        if (space != std::string_view::npos && space > 0) take = space;
      }
      Text(panel.x + kCellWidth, y, kTextScale, rest.substr(0, take), Ink::kText);
      rest.remove_prefix(take);
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      y += kLineHeight;
    } while (!rest.empty());
  }
}

void MusicPicture::Draw(const std::array<std::span<const int16_t>, kScopeChannels>& histories,
                        const playback::SessionPosition& position, std::string_view status) {
  std::fill(pixels_.begin(), pixels_.end(), InkIndex(Ink::kBackground));
  // 960 / 18 = 53 characters at most, which keeps the right of the header for the status.
  const int title_columns = (kMusicPictureColumns / 2) / (kGlyphColumns * kHeaderScale);
  Text(kMargin, kMargin, kHeaderScale, std::string_view(name_).substr(0, size_t(title_columns)),
       Ink::kAccent);
  // Counts one cell for each byte, so the status must be single-byte text to end at the right
  // margin.
  const int status_width = int(status.size()) * kCellWidth;
  Text(kMusicPictureColumns - kMargin - status_width, kMargin + 4, kTextScale, status, Ink::kText);
  for (int k = 0; k < kScopeChannels; ++k) DrawScope(k, histories[size_t(k)]);
  DrawPattern(position);
  DrawDescription();
}

}  // namespace host
