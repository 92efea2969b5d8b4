/*
 * Lays a pattern out as rows of text of one width. FitColumns settles how many channels fit, and
 * the PatternColumns it returns goes to both PatternHeaderText and PatternRowText, so that header
 * and rows line up. LinesAround picks the line for each row, and PlayingPatternLines keeps the
 * decoded entries between refreshes.
 */
#include "playback/pattern_grid.h"

#include <array>
#include <optional>

namespace playback {

namespace {
constexpr char kSeparator = '|';
constexpr int kColumnWidth = 1 + kEntryWidth;  // the separator and the entry
constexpr int kMarkWidth = 3;                  // "|+N", N at most 9

int RowWidth(int channels) {
  return kLineNumberWidth + channels * kColumnWidth +
         (channels < player::kChannelCount ? kMarkWidth : 0);
}

std::string Mark(const PatternColumns& columns) {
  if (columns.left_out == 0) return "";
  return std::string(1, kSeparator) + "+" + std::to_string(columns.left_out);
}

std::string TwoDigits(int number) {
  return {static_cast<char>('0' + number / 10 % 10), static_cast<char>('0' + number % 10)};
}
}  // namespace

PatternColumns FitColumns(int width) {
  // Tries the widest layout first. With nine channels and entries of 10 characters, all nine need
  // 2 + 99 = 101; a width of 100 gets eight, 2 + 88 + 3 = 93 with the mark.
  for (int channels = player::kChannelCount; channels >= 0; --channels) {
    if (RowWidth(channels) <= width) {
      return {channels, player::kChannelCount - channels, RowWidth(channels)};
    }
  }
  // Not even the line number and the mark fit; the width of 0 makes both row texts empty.
  return {0, player::kChannelCount, 0};
}

int EntryStart(int channel) {
  return kLineNumberWidth + channel * kColumnWidth + 1;
}

PatternWindow LinesAround(int cursor_line, int rows) {
  PatternWindow window;
  if (rows <= 0) return window;
  window.cursor_row = (rows - 1) / 2;
  for (int row = 0; row < rows; ++row) {
    const int line = cursor_line + row - window.cursor_row;
    window.lines.push_back(line >= 0 && line < kPatternLines ? line : -1);
  }
  return window;
}

std::string PatternHeaderText(const PatternColumns& columns) {
  if (columns.width == 0) return "";
  std::string text = "ln";
  for (int channel = 0; channel < columns.channels; ++channel) {
    std::string name = "ch " + std::to_string(channel + 1);
    name.resize(kEntryWidth, ' ');
    text += kSeparator + name;
  }
  return text + Mark(columns);
}

std::string PatternRowText(int line, const std::vector<LineEntry>& entries,
                           const PatternColumns& columns) {
  if (columns.width == 0) return "";
  const std::array<std::string, player::kChannelCount> texts = EntryTexts(entries);
  std::string text = TwoDigits(line);
  for (int channel = 0; channel < columns.channels; ++channel) {
    text += kSeparator + texts[static_cast<size_t>(channel)];
  }
  return text + Mark(columns);
}

const std::vector<std::vector<LineEntry>>& PlayingPatternLines::For(const Status& status) {
  if (status.tune == tune_ && status.order_entry == order_entry_) return lines_;
  // Holding the tune keeps its address from being reused, so a different tune cannot pass for this
  // one in the test above.
  tune_ = status.tune;
  order_entry_ = status.order_entry;
  lines_.assign(kPatternLines, {});
  if (tune_ == nullptr) return lines_;
  for (int line = 0; line < kPatternLines; ++line) {
    std::optional<std::vector<LineEntry>> entries =
        PatternLine(*tune_, status.order_entry, static_cast<uint8_t>(line));
    // A line that PatternLine gives nothing for stays empty.
    if (entries) lines_[static_cast<size_t>(line)] = std::move(*entries);
  }
  return lines_;
}

}  // namespace playback
