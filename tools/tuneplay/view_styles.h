// The views' styles, in 24-bit colour; host::TerminalCells turns them into what the terminal has
// (the nearest of 256 or of 16, or reverse video for a highlight without colours).
#pragma once

#include "host/terminal/terminal_cells.h"

namespace tuneplay::view_styles {

inline constexpr host::CellStyle kPlain{};
inline constexpr host::CellStyle kDim{0x808080};
inline constexpr host::CellStyle kHeading{host::CellStyle::kDefault, host::CellStyle::kDefault,
                                          true};
inline constexpr host::CellStyle kNote{0xE4E4E4};
inline constexpr host::CellStyle kInstrument{0x5FAFFF};
inline constexpr host::CellStyle kEffect{0xFFAF5F};
inline constexpr uint32_t kCursorBackground = 0x1C3C8C;  // 16 colours: blue
inline constexpr host::CellStyle kLow{0x5FD75F};
inline constexpr host::CellStyle kHigh{0xFFD75F};
inline constexpr host::CellStyle kClip{0xFF5F5F};

// `style` on the cursor row: bold, on the highlight's background.
inline host::CellStyle OnCursor(host::CellStyle style) {
  style.background = kCursorBackground;
  style.bold = true;
  return style;
}

}  // namespace tuneplay::view_styles
