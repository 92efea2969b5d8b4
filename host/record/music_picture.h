// One picture of a tune's video (tuneplay --video), drawn at the video's own size with our own
// font (pixel_font.h), in palette indices: the nine channels' oscilloscopes in three rows of
// three, each triggered by the scope rule of playback/scope_trace.h; the playing pattern's lines
// below them, the line playing on a highlighted bar in the middle, in the pattern view's grid
// (playback/pattern_grid.h, as the terminal and the page lay it out); the tune's description
// beside it; and tuneplay's status line above (playback/status_line.h).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/opl2/opl2_chip.h"
#include "playback/pattern_grid.h"
#include "playback/session.h"

namespace host {

inline constexpr int kMusicPictureColumns = 1'920;
inline constexpr int kMusicPictureRows = 1'080;
inline constexpr int kScopeChannels = platform::opl2::kChannelCount;

struct PictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The palette's entries, as the picture uses them.
enum class Ink : uint8_t {
  kBackground,
  kPanel,
  kFrame,
  kZeroLine,
  kDim,
  kText,
  kCursor,
  kAccent,
  kFirstTrace,  // channel k's trace is kFirstTrace + k
};

class MusicPicture {
 public:
  // `name` is shown as the title; `tune` is the tune's bytes, which the pattern view reads and
  // whose description is shown (code page 437).
  MusicPicture(std::string name, std::vector<uint8_t> tune);

  // Where scope `channel` (0 to 8) draws its trace: the area inside its frame.
  static PictureRect ScopeArea(int channel);

  // Draws the picture: `histories[k]` is channel k's newest samples (oldest first), `position`
  // where the playing is (the pattern view's order entry and line), `status` the status line.
  void Draw(const std::array<std::span<const int16_t>, kScopeChannels>& histories,
            const playback::SessionPosition& position, std::string_view status);

  std::span<const uint8_t> Pixels() const { return pixels_; }
  const std::array<uint8_t, 768>& Palette() const { return palette_; }

 private:
  void Fill(const PictureRect& area, Ink ink);
  // Code page 437 text at (x, y), each cell kGlyphColumns x kGlyphRows times `scale`; clipped to
  // the picture.
  void Text(int x, int y, int scale, std::string_view text, Ink ink);
  void DrawScope(int channel, std::span<const int16_t> history);
  void DrawPattern(const playback::SessionPosition& position);
  // A row of the pattern grid's text at (x, y) in `ink`, its empty entries dim if `dim_empty`.
  void PatternText(int x, int y, std::string_view text, Ink ink, bool dim_empty);
  void DrawDescription();
  // The grid's rows of the 64 lines of order entry `order_pos`, made once for each entry.
  const std::vector<std::string>& PatternRows(uint16_t order_pos,
                                              const playback::PatternColumns& columns);

  std::string name_;
  std::vector<uint8_t> tune_;
  std::vector<std::string> description_;                       // its lines, as stored
  std::map<uint16_t, std::vector<std::string>> pattern_rows_;  // each order entry's 64 rows
  std::vector<uint8_t> pixels_;
  std::array<uint8_t, 768> palette_{};
};

}  // namespace host
