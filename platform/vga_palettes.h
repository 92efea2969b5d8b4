// The DAC contents that the VGA BIOS loads at a mode set.
//
// Mode 0x13: the VGA BIOS's default 256-colour table. Entries 0-15 the 16 CGA colours, 16-31
// a grey ramp, 32-247 nine runs of 24 hues (three intensities, 63, 28 and 16, each at high,
// medium and low saturation), 248-255 black. The hue runs are built from their pattern; the
// values are those the IBM VGA BIOS is documented to load (high confidence for 0-31 and the
// run pattern).
// Mode 0x03: entries 0-63 the EGA's 64 colours (bits 0-2 blue, green, red at 2/3 intensity,
// bits 3-5 blue, green, red at 1/3), which the text attributes select through the attribute
// controller; entries 64-255 black.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

std::array<uint8_t, 768> DefaultVgaPalette();
std::array<uint8_t, 768> TextModePalette();

}  // namespace platform
