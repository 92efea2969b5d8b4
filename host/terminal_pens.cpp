/*
 * Plans how to draw two-colour cells with two pens, a foreground and a background, changing
 * colours as seldom as it can. Plan walks the cells in order, and before a cell that needs a new
 * colour it first draws the waiting cells found for the current pens. Each colour set starts a
 * run, a box of per-channel bounds that shrinks with every cell drawn from it. Steps name runs by
 * index, because a run's final colour is chosen only after all cells are planned.
 */
#include "host/terminal_pens.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "host/terminal_sequences.h"

namespace host {
namespace {

// The 256-colour palette's cube levels; its greys are 8, 18, ..., 238.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
// Cannot clash with a real entry, since colours use only the low 24 bits.
constexpr uint32_t kNoEntry = 0xFFFFFFFF;

int Channel(uint32_t colour, int channel) {
  return static_cast<int>(colour >> (16 - 8 * channel) & 0xFF);
}

}  // namespace

bool PenPlan::Run::Holds(uint32_t colour) const {
  for (int c = 0; c < 3; ++c) {
    if (Channel(colour, c) < low[c] || Channel(colour, c) > high[c]) return false;
  }
  return true;
}

// The first colour is kept while the box still holds it, else the middle is used. With tolerance
// 4, a run begun at 100 spans 96 to 104; drawing 107 narrows it to 103 to 104, so 100 drops out
// and the middle, 103, is taken.
uint32_t PenPlan::Run::Current() const {
  if (Holds(first)) return first;
  uint32_t middle = 0;
  for (int c = 0; c < 3; ++c) middle = middle << 8 | static_cast<uint32_t>((low[c] + high[c]) / 2);
  return middle;
}

uint32_t PenPlan::Run::Shortest() const {
  // A 256-colour palette entry in the box goes out as its index, the shortest form.
  if (Exact256Colour(Current())) return Current();
  // Blue alone proposes the greys, since Holds then checks the entry in every channel. Each is
  // rounded to the nearest grey: 100 gives step 9, entry 98.
  for (const uint32_t grey : {Current() & 0xFF, low[2] + 0u, high[2] + 0u}) {
    const uint32_t step = std::clamp((static_cast<int>(grey) - 8 + 5) / 10, 0, 23);
    const uint32_t entry = (8 + 10 * step) * 0x010101u;
    if (Holds(entry)) return entry;
  }
  uint32_t cube = 0;
  for (int c = 0; c < 3 && cube != kNoEntry; ++c) {
    // The lowest cube level inside the channel's bounds; one channel without any rules out the
    // whole cube.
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
      // For a value of 102 with a low bound of 97, 99 saves a digit and stays in the box. A value
      // cut to 9 is left alone by the second bound.
      if (value > bound && low[c] <= bound) value = bound;
    }
    shortest = shortest << 8 | static_cast<uint32_t>(value);
  }
  return shortest;
}

int PenPlan::Begin(uint32_t colour) {
  Run run;
  run.first = colour;
  for (int c = 0; c < 3; ++c) {
    run.low[c] = std::max(0, Channel(colour, c) - tolerance_);
    run.high[c] = std::min(255, Channel(colour, c) + tolerance_);
  }
  runs_.push_back(run);
  return static_cast<int>(runs_.size()) - 1;
}

bool PenPlan::Fits(int run, uint32_t colour) const {
  const Run& r = runs_[static_cast<size_t>(run)];
  for (int c = 0; c < 3; ++c) {
    const int value = Channel(colour, c);
    // The run and the colour's own tolerance range must overlap. With tolerance 4 and a run of 96
    // to 104, 108 fits and 109 does not.
    if (value + tolerance_ < r.low[c] || value - tolerance_ > r.high[c]) return false;
  }
  return true;
}

// Stricter than calling Fits twice, as one colour must serve both. With tolerance 4 and a run of
// 96 to 104, 92 and 108 each fit alone, but one needs 96 and the other 104.
bool PenPlan::FitsBoth(int run, uint32_t a, uint32_t b) const {
  const Run& r = runs_[static_cast<size_t>(run)];
  for (int c = 0; c < 3; ++c) {
    const int low = std::max({r.low[c], Channel(a, c) - tolerance_, Channel(b, c) - tolerance_});
    const int high = std::min({r.high[c], Channel(a, c) + tolerance_, Channel(b, c) + tolerance_});
    if (low > high) return false;
  }
  return true;
}

bool PenPlan::Joinable(uint32_t a, uint32_t b) const {
  for (int c = 0; c < 3; ++c) {
    // Two tolerance ranges meet up to twice the tolerance apart: at 4, 100 and 108 share 104.
    if (std::abs(Channel(a, c) - Channel(b, c)) > 2 * tolerance_) return false;
  }
  return true;
}

// Call only after a fit test, or the box may become empty. It only shrinks, so cells drawn earlier
// stay within tolerance.
void PenPlan::Narrow(int run, uint32_t colour) {
  Run& r = runs_[static_cast<size_t>(run)];
  for (int c = 0; c < 3; ++c) {
    r.low[c] = std::max(r.low[c], Channel(colour, c) - tolerance_);
    r.high[c] = std::min(r.high[c], Channel(colour, c) + tolerance_);
  }
}

uint64_t PenPlan::GroupOf(uint32_t a, uint32_t b) const {
  auto bucket = [this](uint32_t colour) {
    if (tolerance_ == 0) return colour;
    const uint32_t width = static_cast<uint32_t>(tolerance_) + 1;  // any two in one pass
    return (colour >> 16 & 0xFF) / width << 16 | (colour >> 8 & 0xFF) / width << 8 |
           (colour & 0xFF) / width;
  };
  const uint32_t first = bucket(a);
  const uint32_t second = bucket(b);
  // The smaller bucket goes first, so a cell and its upside-down twin share a group; the same two
  // pens draw both.
  return static_cast<uint64_t>(std::min(first, second)) << 32 | std::max(first, second);
}

bool PenPlan::DrawnByPens(const CellColours& cell) const {
  // The first cell sets both pens, so testing one is enough.
  if (foreground_ < 0) return false;
  return (Fits(foreground_, cell.upper) && Fits(background_, cell.lower)) ||
         (Fits(background_, cell.upper) && Fits(foreground_, cell.lower)) ||
         FitsBoth(background_, cell.upper, cell.lower) ||
         FitsBoth(foreground_, cell.upper, cell.lower);
}

// The cases run from cheapest to dearest: no new colour, one new colour beside a pen that fits,
// one for both halves, then two. The first four match DrawnByPens, so a cell that passes it never
// changes a pen.
void PenPlan::PlanCell(int index) {
  const uint32_t upper = cells_[static_cast<size_t>(index)].upper;
  const uint32_t lower = cells_[static_cast<size_t>(index)].lower;
  planned_[static_cast<size_t>(index)] = 1;
  PenStep step;
  step.cell = index;
  auto show = [&](Glyph glyph, int upper_run, int lower_run) {
    step.glyph = glyph;
    step.upper = upper_run;
    step.lower = lower_run;
    Narrow(upper_run, upper);
    Narrow(lower_run, lower);
  };
  auto new_foreground = [&](uint32_t colour) {
    foreground_ = step.new_foreground = Begin(colour);
    return foreground_;
  };
  auto new_background = [&](uint32_t colour) {
    background_ = step.new_background = Begin(colour);
    return background_;
  };
  if (foreground_ < 0) {
    show(Glyph::kUpperHalf, new_foreground(upper), new_background(lower));
  } else if (FitsBoth(background_, upper, lower)) {
    show(Glyph::kSpace, background_, background_);
  } else if (Fits(foreground_, upper) && Fits(background_, lower)) {
    show(Glyph::kUpperHalf, foreground_, background_);
  } else if (Fits(background_, upper) && Fits(foreground_, lower)) {
    show(Glyph::kLowerHalf, background_, foreground_);
  } else if (FitsBoth(foreground_, upper, lower)) {
    show(Glyph::kFull, foreground_, foreground_);
  } else if (Fits(foreground_, upper)) {
    show(Glyph::kUpperHalf, foreground_, new_background(lower));
  } else if (Fits(background_, upper)) {
    show(Glyph::kLowerHalf, background_, new_foreground(lower));
  } else if (Fits(foreground_, lower)) {
    show(Glyph::kLowerHalf, new_background(upper), foreground_);
  } else if (Fits(background_, lower)) {
    show(Glyph::kUpperHalf, new_foreground(upper), background_);
  } else if (Joinable(upper, lower)) {
    // One new colour for both halves: it replaces the colour used longer ago.
    if (foreground_used_ < background_used_) {
      const int run = new_foreground(upper);
      show(Glyph::kFull, run, run);
    } else {
      // A tie, as after a cell that showed both pens, replaces the background.
      const int run = new_background(upper);
      show(Glyph::kSpace, run, run);
    }
  } else {
    show(Glyph::kUpperHalf, new_foreground(upper), new_background(lower));
  }
  // A space shows no foreground and a full block no background, so that pen's last use stays as it
  // was. Counting from 1 leaves 0 for unused.
  if (step.glyph != Glyph::kSpace) foreground_used_ = steps_.size() + 1;
  if (step.glyph != Glyph::kFull) background_used_ = steps_.size() + 1;
  steps_.push_back(step);
}

void PenPlan::DrawRestOfPens() {
  const uint32_t foreground = runs_[static_cast<size_t>(foreground_)].Current();
  const uint32_t background = runs_[static_cast<size_t>(background_)].Current();
  // Groups only narrow the search; a fitting cell in a neighbouring bucket is left to Plan's main
  // loop. Two of these groups can be equal, and planned_ then skips the repeats.
  for (const uint64_t group : {GroupOf(foreground, background), GroupOf(foreground, foreground),
                               GroupOf(background, background)}) {
    auto member = std::lower_bound(
        by_group_.begin(), by_group_.end(), group,
        [this](int i, uint64_t key) { return groups_[static_cast<size_t>(i)] < key; });
    for (; member != by_group_.end() && groups_[static_cast<size_t>(*member)] == group; ++member) {
      if (planned_[static_cast<size_t>(*member)]) continue;
      // Tested afresh for each cell, because every PlanCell may have narrowed the runs.
      if (DrawnByPens(cells_[static_cast<size_t>(*member)])) PlanCell(*member);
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
  groups_.resize(cells.size());
  by_group_.resize(cells.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    groups_[i] = GroupOf(cells[i].upper, cells[i].lower);
    by_group_[i] = static_cast<int>(i);
  }
  // Sorted for the binary search in DrawRestOfPens; being stable, it keeps the caller's cell order
  // within a group.
  std::stable_sort(by_group_.begin(), by_group_.end(), [this](int a, int b) {
    return groups_[static_cast<size_t>(a)] < groups_[static_cast<size_t>(b)];
  });
  for (size_t i = 0; i < cells.size(); ++i) {
    if (planned_[i]) continue;
    // Before the colours change, the other cells they draw, wherever those are: once changed,
    // the colours would have to be set again for them.
    if (foreground_ >= 0 && !DrawnByPens(cells[i])) DrawRestOfPens();
    PlanCell(static_cast<int>(i));
  }
  colours_.resize(runs_.size());
  for (size_t run = 0; run < runs_.size(); ++run) {
    // Chosen last, when no run can narrow further. At tolerance 0 each box holds just its first
    // colour, so there is nothing to shorten.
    colours_[run] = tolerance_ == 0 ? runs_[run].first : runs_[run].Shortest();
  }
}

}  // namespace host
