// Which colours a frame's cells are drawn with, and through which glyph.
//
// The terminal holds two colours at a time, the foreground and the background, and a cell shows
// them through one of four glyphs: upper half block (upper half foreground, lower background),
// lower half block, full block (all foreground) or space (all background). Setting a colour is
// the costly part of the output, so a colour once set serves every following cell it passes
// for: a colour passes for another within `tolerance` in every channel. While such a run of
// cells grows, the colours that pass for all of them narrow to a box; the colour that goes out
// is the one in the box with the shortest sequence (the first cell's own when it is a 256-colour
// palette entry, else a palette entry in the box, else the first cell's own, or the box's middle
// once that has left it, with a channel of fewer digits where the box allows). A tolerance of 0
// keeps every colour exact (a 256-colour index is compared whole).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

struct CellColours {
  uint32_t upper = 0;  // 0xRRGGBB, or a 256-colour index
  uint32_t lower = 0;
  bool operator==(const CellColours&) const = default;
};

enum class Glyph : uint8_t { kUpperHalf, kLowerHalf, kFull, kSpace };

// One cell's drawing: the colours to set before its glyph (a run number, or -1 to keep the one
// the terminal has) and the runs its two halves show.
struct PenStep {
  int cell = 0;  // which of the cells given
  Glyph glyph = Glyph::kUpperHalf;
  int new_foreground = -1;
  int new_background = -1;
  int upper = 0;
  int lower = 0;
};

class PenPlan {
 public:
  // Plans how to draw `cells` (given row by row): the steps come in drawing order, each after
  // the one before. Mostly row by row; but before the colours change, the cells elsewhere that
  // the current colours draw come first.
  void Plan(const std::vector<CellColours>& cells, int tolerance);

  const std::vector<PenStep>& Steps() const { return steps_; }
  uint32_t RunColour(int run) const { return colours_[static_cast<size_t>(run)]; }

 private:
  struct Run {
    uint32_t first = 0;  // the colour that began it
    std::array<int, 3> low{};
    std::array<int, 3> high{};
    std::array<int, 3> reach_low{};  // the colours that fit: within the tolerance of the box
    std::array<int, 3> reach_high{};
    uint64_t fit_low = 0;  // the reach as lanes (Lanes in the .cpp)
    uint64_t fit_high = 0;
    uint64_t keep_low = 0;  // the colours whose tolerance holds the whole box, as lanes
    uint64_t keep_high = 0;
    void Reach(int tolerance);  // the reach and its lanes from the box
    bool Fits(uint64_t lanes) const;
    bool Keeps(uint64_t lanes) const;  // the colour leaves the box as it is
    bool Holds(uint32_t colour) const;
    uint32_t Current() const;   // the first colour while it is in the box, else the middle
    uint32_t Shortest() const;  // a colour in the box with the shortest sequence
  };

  int Begin(uint32_t colour);
  bool Joinable(uint32_t a, uint32_t b) const;  // one colour can pass for both
  void Narrow(int run, uint32_t colour, uint64_t lanes);
  // Where to look for the cells that the current colours draw: the cells sorted into buckets by
  // their upper colour (8 levels of 32 a channel) and their lower colour's green (8 levels).
  static constexpr int kLevels = 8;
  static constexpr int kLevelWidth = 32;
  int UpperKey(uint32_t colour) const;  // 0 .. 511
  int LowerKey(uint32_t colour) const;  // 0 .. 7
  void TakeBucket(int bucket);          // marks its cells not yet planned
  bool DrawnByPens(int cell) const;
  void PlanCell(int index);
  void DrawRestOfPens();

  int tolerance_ = 0;
  std::vector<CellColours> cells_;
  std::vector<uint8_t> planned_;
  std::vector<uint64_t> upper_lanes_;  // per cell its colours as lanes
  std::vector<uint64_t> lower_lanes_;
  std::vector<uint8_t> joinable_;  // per cell: one colour passes for both halves
  std::array<int, kLevels * kLevels * kLevels * kLevels> bucket_first_{};  // first cell, or -1
  std::vector<int> bucket_next_;  // per cell the next in its bucket, or -1
  std::vector<uint64_t> marks_;   // per cell: a candidate, as bits
  std::vector<Run> runs_;
  std::vector<PenStep> steps_;
  std::vector<uint32_t> colours_;  // per run, once planned
  int foreground_ = -1;            // the runs the terminal's colours belong to
  int background_ = -1;
  size_t foreground_used_ = 0;  // the last step that showed each, counted from 1
  size_t background_used_ = 0;
};

}  // namespace host
