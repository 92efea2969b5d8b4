/*
 * Plans how cells of two colours, an upper and a lower half, are written with a foreground and a
 * background pen so that colours change seldom. Plan goes through the cells in order; before one
 * that needs a new colour, DrawRestOfPens plans others that the present pens can draw, found
 * through buckets keyed by colour. A pen's colour is a run: a box of channel values within the
 * tolerance of every colour drawn with it. Planning a cell may narrow the boxes, so the colours to
 * send are settled only after the last cell.
 */
#include "host/terminal/terminal_pens.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>

#include "host/terminal/terminal_sequences.h"

namespace host {
namespace {

// The 256-colour palette's cube levels; its greys are 8, 18, ..., 238.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
// Above any 0xRRGGBB value, so it cannot be taken for a colour.
constexpr uint32_t kNoEntry = 0xFFFFFFFF;

int Channel(uint32_t colour, int channel) {
  // Channel 0 is red, 1 green and 2 blue.
  return static_cast<int>(colour >> (16 - 8 * channel) & 0xFF);
}

// Three channels in 16-bit lanes, so that one subtraction compares all three: a lane's top bit
// (the guard) survives `(a | guards) - b` exactly when a >= b in that lane.
constexpr uint64_t kGuards = 0x0000'8000'8000'8000;

uint64_t Lanes(int red, int green, int blue) {
  return static_cast<uint64_t>(red) << 32 | static_cast<uint64_t>(green) << 16 |
         static_cast<uint64_t>(blue);
}

uint64_t Lanes(uint32_t colour) {
  return Lanes(Channel(colour, 0), Channel(colour, 1), Channel(colour, 2));
}

}  // namespace

// Whether the colour itself lies in the box, so that it can be sent for the whole run. Fits asks
// something wider: whether a cell of that colour can still join.
bool PenPlan::Run::Holds(uint32_t colour) const {
  for (int c = 0; c < 3; ++c) {
    if (Channel(colour, c) < low[c] || Channel(colour, c) > high[c]) return false;
  }
  return true;
}

uint32_t PenPlan::Run::Current() const {
  // The run's first colour is exact for the cell that began it, so it stays until a later cell
  // pushes it out of the box; then the middle stands in.
  if (Holds(first)) return first;
  uint32_t middle = 0;
  for (int c = 0; c < 3; ++c) middle = middle << 8 | static_cast<uint32_t>((low[c] + high[c]) / 2);
  return middle;
}

uint32_t PenPlan::Run::Shortest() const {
  // A 256-colour palette entry in the box goes out as its index, the shortest form.
  if (Exact256Colour(Current())) return Current();
  // A grey has three equal channels, so it must lie in blue's range too, and blue alone supplies
  // the candidates.
  for (const uint32_t grey : {Current() & 0xFF, low[2] + 0u, high[2] + 0u}) {
    // The nearest grey's index: 100 gives (100 - 8 + 5) / 10 = 9, the grey 98. The clamp keeps 0
    // at grey 8 and 255 at grey 238.
    const uint32_t step = std::clamp((static_cast<int>(grey) - 8 + 5) / 10, 0, 23);
    const uint32_t entry = (8 + 10 * step) * 0x010101u;
    if (Holds(entry)) return entry;
  }
  uint32_t cube = 0;
  for (int c = 0; c < 3 && cube != kNoEntry; ++c) {
    // The lowest level inside the channel's range: 90..100 holds 95. One channel without a level
    // rules the whole cube out.
    const int* level = std::find_if(kCubeLevels.begin(), kCubeLevels.end(),
                                    [&](int v) { return v >= low[c] && v <= high[c]; });
    cube = level == kCubeLevels.end() ? kNoEntry : cube << 8 | static_cast<uint32_t>(*level);
  }
  if (cube != kNoEntry) return cube;
  // Else per channel the value nearest the current colour's among those with the fewest digits.
  const uint32_t current = Current();
  uint32_t shortest = 0;
  for (int c = 0; c < 3; ++c) {
    int value = Channel(current, c);
    for (const int bound : {9, 99}) {
      // The bound replaces the value only if it is in the box: with a low of 98, 104 becomes 99
      // and saves a digit; with a low of 100 it stays.
      if (value > bound && low[c] <= bound) value = bound;
    }
    shortest = shortest << 8 | static_cast<uint32_t>(value);
  }
  return shortest;
}

// The box starts as the colour plus and minus the tolerance, cut to 0..255: at tolerance 8 a red
// of 10 gives 2..18. The index returned stays good as runs_ grows, which a pointer would not.
int PenPlan::Begin(uint32_t colour) {
  Run run;
  run.first = colour;
  for (int c = 0; c < 3; ++c) {
    run.low[c] = std::max(0, Channel(colour, c) - tolerance_);
    run.high[c] = std::min(255, Channel(colour, c) + tolerance_);
  }
  run.Reach(tolerance_);
  runs_.push_back(run);
  return static_cast<int>(runs_.size()) - 1;
}

// Works out the limits that Fits and Keeps compare with, so it must run after each change of the
// box. At tolerance 8 a box of 12..18 fits colours 4..26, and 10..20 leave it as it is.
void PenPlan::Run::Reach(int tolerance) {
  for (int c = 0; c < 3; ++c) {
    reach_low[c] = low[c] - tolerance;
    reach_high[c] = high[c] + tolerance;
  }
  // The lanes are unsigned: a negative limit would spill into its neighbours, hence the cut at 0.
  fit_low = Lanes(std::max(0, reach_low[0]), std::max(0, reach_low[1]), std::max(0, reach_low[2]));
  fit_high = Lanes(reach_high[0], reach_high[1], reach_high[2]);
  keep_low = Lanes(std::max(0, high[0] - tolerance), std::max(0, high[1] - tolerance),
                   std::max(0, high[2] - tolerance));
  keep_high = Lanes(low[0] + tolerance, low[1] + tolerance, low[2] + tolerance);
}

bool PenPlan::Run::Keeps(uint64_t lanes) const {
  // The left difference tests the lower limits, the right one the upper; a guard missing from
  // either means that a channel is outside.
  return (((lanes | kGuards) - keep_low) & ((keep_high | kGuards) - lanes) & kGuards) == kGuards;
}

// True when the box would still hold a value after narrowing to this colour.
bool PenPlan::Run::Fits(uint64_t lanes) const {
  return (((lanes | kGuards) - fit_low) & ((fit_high | kGuards) - lanes) & kGuards) == kGuards;
}

// Whether one value can lie within the tolerance of both: at tolerance 8, 100 and 116 can share
// 108, but 100 and 117 share none.
bool PenPlan::Joinable(uint32_t a, uint32_t b) const {
  for (int c = 0; c < 3; ++c) {
    if (std::abs(Channel(a, c) - Channel(b, c)) > 2 * tolerance_) return false;
  }
  return true;
}

// Takes the colour into the run by cutting the box to the values near it too. The colour must fit,
// or the box ends up empty; `lanes` must be the same colour's lanes.
void PenPlan::Narrow(int run, uint32_t colour, uint64_t lanes) {
  Run& r = runs_[static_cast<size_t>(run)];
  if (r.Keeps(lanes)) return;
  for (int c = 0; c < 3; ++c) {
    r.low[c] = std::max(r.low[c], Channel(colour, c) - tolerance_);
    r.high[c] = std::min(r.high[c], Channel(colour, c) + tolerance_);
  }
  r.Reach(tolerance_);
}

int PenPlan::UpperKey(uint32_t colour) const {
  // The product wraps at 32 bits and its top 9 bits are the key, 0 to 511; LowerKey keeps the top
  // 3, 0 to 7.
  if (tolerance_ == 0) return static_cast<int>(colour * 2654435761u >> 23);  // exact: a hash
  return (Channel(colour, 0) / kLevelWidth * kLevels + Channel(colour, 1) / kLevelWidth) * kLevels +
         Channel(colour, 2) / kLevelWidth;
}

int PenPlan::LowerKey(uint32_t colour) const {
  if (tolerance_ == 0) return static_cast<int>(colour * 2654435761u >> 29);
  // Green alone decides, which keeps the number of buckets small.
  return Channel(colour, 1) / kLevelWidth;
}

void PenPlan::TakeBucket(int bucket) {
  // Cells planned already leave the bucket on the way.
  int* link = &bucket_first_[static_cast<size_t>(bucket)];
  // `link` is the place that holds the cell's number, the bucket's head or the previous cell's
  // next, so one store takes a cell out.
  while (*link >= 0) {
    const int cell = *link;
    if (planned_[static_cast<size_t>(cell)]) {
      *link = bucket_next_[static_cast<size_t>(cell)];
      continue;
    }
    marks_[static_cast<size_t>(cell) / 64] |= uint64_t{1} << (cell % 64);
    link = &bucket_next_[static_cast<size_t>(cell)];
  }
}

// Whether PlanCell would need no new colour for the cell; the two must agree on the cases.
bool PenPlan::DrawnByPens(int cell) const {
  if (foreground_ < 0) return false;
  const Run& foreground = runs_[static_cast<size_t>(foreground_)];
  const Run& background = runs_[static_cast<size_t>(background_)];
  const uint64_t upper = upper_lanes_[static_cast<size_t>(cell)];
  const bool upper_foreground = foreground.Fits(upper);
  const bool upper_background = background.Fits(upper);
  if (!upper_foreground && !upper_background) return false;
  const uint64_t lower = lower_lanes_[static_cast<size_t>(cell)];
  const bool lower_foreground = foreground.Fits(lower);
  const bool lower_background = background.Fits(lower);
  if ((upper_foreground && lower_background) || (upper_background && lower_foreground)) {
    return true;
  }
  // One pen for both halves needs a value near both. The box and the two halves' ranges overlap in
  // pairs here, so in each channel all three share a value.
  return ((upper_foreground && lower_foreground) || (upper_background && lower_background)) &&
         joinable_[static_cast<size_t>(cell)];
}

void PenPlan::PlanCell(int index) {
  const uint32_t upper = cells_[static_cast<size_t>(index)].upper;
  const uint32_t lower = cells_[static_cast<size_t>(index)].lower;
  planned_[static_cast<size_t>(index)] = 1;
  const size_t at = static_cast<size_t>(index);
  PenStep step;
  step.cell = index;
  auto show = [&](Glyph glyph, int upper_run, int lower_run) {
    step.glyph = glyph;
    step.upper = upper_run;
    step.lower = lower_run;
    Narrow(upper_run, upper, upper_lanes_[at]);
    Narrow(lower_run, lower, lower_lanes_[at]);
  };
  auto new_foreground = [&](uint32_t colour) {
    foreground_ = step.new_foreground = Begin(colour);
    return foreground_;
  };
  auto new_background = [&](uint32_t colour) {
    background_ = step.new_background = Begin(colour);
    return background_;
  };
  // The first cell sets both pens, so from then on both indices are valid.
  if (foreground_ < 0) {
    show(Glyph::kUpperHalf, new_foreground(upper), new_background(lower));
    steps_.push_back(step);
    foreground_used_ = background_used_ = steps_.size();
    return;
  }
  // These references end with the first Begin, which may move runs_, so all the tests are made
  // before a glyph is chosen.
  const Run& foreground = runs_[static_cast<size_t>(foreground_)];
  const Run& background = runs_[static_cast<size_t>(background_)];
  const bool upper_foreground = foreground.Fits(upper_lanes_[at]);
  const bool upper_background = background.Fits(upper_lanes_[at]);
  const bool lower_foreground = foreground.Fits(lower_lanes_[at]);
  const bool lower_background = background.Fits(lower_lanes_[at]);
  const bool joinable = joinable_[at];
  // The glyphs that need no new colour first (a space is the shortest), then one new colour,
  // then two.
  if (upper_background && lower_background && joinable) {
    show(Glyph::kSpace, background_, background_);
  } else if (upper_foreground && lower_background) {
    show(Glyph::kUpperHalf, foreground_, background_);
  } else if (upper_background && lower_foreground) {
    show(Glyph::kLowerHalf, background_, foreground_);
  } else if (upper_foreground && lower_foreground && joinable) {
    show(Glyph::kFull, foreground_, foreground_);
  } else if (upper_foreground) {
    show(Glyph::kUpperHalf, foreground_, new_background(lower));
  } else if (upper_background) {
    show(Glyph::kLowerHalf, background_, new_foreground(lower));
  } else if (lower_foreground) {
    show(Glyph::kLowerHalf, new_background(upper), foreground_);
  } else if (lower_background) {
    show(Glyph::kUpperHalf, new_foreground(upper), background_);
  } else if (joinable) {
    // One new colour for both halves: it replaces the colour used longer ago.
    if (foreground_used_ < background_used_) {
      const int run = new_foreground(upper);
      show(Glyph::kFull, run, run);
    } else {
      // Also on a tie, as after a half block, since the space is the shorter glyph.
      const int run = new_background(upper);
      show(Glyph::kSpace, run, run);
    }
  } else {
    show(Glyph::kUpperHalf, new_foreground(upper), new_background(lower));
  }
  // This step's number, counted from 1. A space shows no foreground and a full block no
  // background, so the unused pen keeps its older number.
  if (step.glyph != Glyph::kSpace) foreground_used_ = steps_.size() + 1;
  if (step.glyph != Glyph::kFull) background_used_ = steps_.size() + 1;
  steps_.push_back(step);
}

void PenPlan::DrawRestOfPens() {
  // The cells in the current colours' own buckets (a bucket looked at twice marks nothing more).
  // A cell that fits but falls into a bucket next to theirs is drawn in its turn instead: looking
  // there too costs more time than the bytes it saves.
  const uint32_t foreground = runs_[static_cast<size_t>(foreground_)].Current();
  const uint32_t background = runs_[static_cast<size_t>(background_)].Current();
  // At tolerance 0 these buckets hold each cell that the pens can draw, as equal colours have
  // equal keys.
  for (const int upper : {UpperKey(foreground), UpperKey(background)}) {
    for (const int lower : {LowerKey(foreground), LowerKey(background)}) {
      TakeBucket(upper * kLevels + lower);
    }
  }
  // Row by row, for the shortest moves.
  for (size_t word = 0; word < marks_.size(); ++word) {
    while (marks_[word] != 0) {
      const int cell = static_cast<int>(word * 64) + std::countr_zero(marks_[word]);
      // Clears the lowest set bit; the marks are all 0 again at the end, ready for the next call.
      marks_[word] &= marks_[word] - 1;
      // Tested at its turn, since the cells planned just before may have narrowed a box. A cell
      // that passes starts no run, so the pens stay the same throughout.
      if (!planned_[static_cast<size_t>(cell)] && DrawnByPens(cell)) {
        PlanCell(cell);
      }
    }
  }
}

void PenPlan::Plan(const std::vector<CellColours>& cells, int tolerance) {
  tolerance_ = tolerance;
  cells_ = cells;
  runs_.clear();
  steps_.clear();
  steps_.reserve(cells.size());
  planned_.assign(cells.size(), 0);
  foreground_ = background_ = -1;
  foreground_used_ = background_used_ = 0;
  // The cells in buckets by their two colours, each bucket's row by row.
  bucket_first_.fill(-1);
  bucket_next_.resize(cells.size());
  // One bit per cell, rounded up to whole words: 130 cells take 3.
  marks_.assign((cells.size() + 63) / 64, 0);
  upper_lanes_.resize(cells.size());
  lower_lanes_.resize(cells.size());
  joinable_.resize(cells.size());
  // From the last cell to the first, because each is put at its bucket's head: the lists then run
  // upwards.
  for (size_t i = cells.size(); i-- > 0;) {
    upper_lanes_[i] = Lanes(cells[i].upper);
    lower_lanes_[i] = Lanes(cells[i].lower);
    joinable_[i] = Joinable(cells[i].upper, cells[i].lower);
    const size_t bucket =
        static_cast<size_t>(UpperKey(cells[i].upper) * kLevels + LowerKey(cells[i].lower));
    bucket_next_[i] = bucket_first_[bucket];
    bucket_first_[bucket] = static_cast<int>(i);
  }
  for (size_t i = 0; i < cells.size(); ++i) {
    if (planned_[i]) continue;
    // Before the colours change, the other cells they draw, wherever those are: once changed,
    // the colours would have to be set again for them.
    if (foreground_ >= 0 && !DrawnByPens(static_cast<int>(i))) DrawRestOfPens();
    // The call above cannot have planned this cell: boxes only shrink, so what the pens could not
    // draw they still cannot.
    PlanCell(static_cast<int>(i));
  }
  // A value chosen before the last cell could be too far from a colour taken in later. At
  // tolerance 0 the box is the first colour itself.
  colours_.resize(runs_.size());
  for (size_t run = 0; run < runs_.size(); ++run) {
    colours_[run] = tolerance_ == 0 ? runs_[run].first : runs_[run].Shortest();
  }
}

}  // namespace host
