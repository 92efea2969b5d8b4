/*
 * Keeps a level meter for each channel and draws them as bars. Take feeds a status's peaks and the
 * time passed into the meters; Draw only reads them, so the bars move only when Take is called.
 * The note and its key state come straight from the status given to Draw, and muting hides a bar
 * without stopping its meter.
 */
#include "tools/tuneplay/meter_panel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "playback/pattern_view.h"
#include "tools/tuneplay/view_styles.h"

namespace tuneplay {

namespace vs = view_styles;

namespace {

// The bar's colours by where the cell stands: green, yellow from 12 dB below full scale, red
// from 3 dB below.
constexpr double kHighDb = -12.0;
constexpr double kClipDb = -3.0;

// "1 C-4 " before the bar, " -12 dB" after it.
constexpr int kBeforeBar = 6;
constexpr int kAfterBar = 7;

// Indexed by the eighths lit. Draw uses only entries 1 to 7, since it shows 0 as the dot and 8 as
// the full block.
constexpr std::array<const char*, 8> kEighths = {"", "▏", "▎", "▍", "▌", "▋", "▊", "▉"};
constexpr char kUtf8Full[] = "█";
constexpr char kUtf8Unlit[] = "·";

// Judges a cell by the level at its right edge, so the last cell stands for 0 dB and is red at any
// width.
host::CellStyle BarStyle(int cell, int width) {
  const double db = playback::LevelMeter::kFloorDb * (1.0 - (cell + 1.0) / width);
  return db >= kClipDb ? vs::kClip : db >= kHighDb ? vs::kHigh : vs::kLow;
}

}  // namespace

void MeterPanel::Take(const playback::Status& status, double seconds) {
  for (size_t channel = 0; channel < meters_.size(); ++channel) {
    meters_[channel].Take(status.channels[channel].peak, seconds);
  }
}

void MeterPanel::Draw(host::TerminalCells& cells, int top, const playback::Status& status,
                      uint16_t muted, bool utf8) const {
  // 80 columns leave 67 cells; a terminal of 13 columns or fewer still gets one.
  const int bar_width = std::max(1, cells.Columns() - kBeforeBar - kAfterBar);
  for (int channel = 0; channel < kRows; ++channel) {
    const int row = top + channel;
    if (row >= cells.Rows()) return;
    const playback::ChannelActivity& activity = status.channels[static_cast<size_t>(channel)];
    int column = cells.Put(row, 0, std::to_string(channel + 1) + " ", vs::kHeading);
    column = cells.Put(row, column, playback::NoteText(activity.note, activity.octave),
                       activity.key_on ? vs::kNote : vs::kDim);
    column = cells.Put(row, column, " ");
    if ((muted >> channel & 1) != 0) {
      cells.Put(row, column, "muted", vs::kClip);
      continue;
    }
    const playback::LevelMeter& meter = meters_[static_cast<size_t>(channel)];
    // At a fraction of 0.5, 67 cells make 268 eighths: cells 0 to 32 get 8, cell 33 gets 4, and
    // the clamp gives the rest 0.
    const int eighths = static_cast<int>(std::lround(meter.Fraction() * bar_width * 8));
    for (int cell = 0; cell < bar_width; ++cell) {
      const int lit = std::clamp(eighths - cell * 8, 0, 8);
      const host::CellStyle style = BarStyle(cell, bar_width);
      if (utf8) {
        column = lit == 8   ? cells.Put(row, column, kUtf8Full, style)
                 : lit == 0 ? cells.Put(row, column, kUtf8Unlit, vs::kDim)
                            : cells.Put(row, column, kEighths[static_cast<size_t>(lit)], style);
      } else {
        column =
            lit >= 4 ? cells.Put(row, column, "#", style) : cells.Put(row, column, ".", vs::kDim);
      }
    }
    char level[16];
    std::snprintf(level, sizeof level, "%4ld dB", std::lround(meter.Db()));
    cells.Put(row, column, level, vs::kDim);
  }
}

}  // namespace tuneplay
