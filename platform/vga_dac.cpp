/*
 * Moves colours through the data port one component at a time. Reads and writes keep separate
 * entry indexes but share one component counter, so writing either index in mid-entry drops the
 * partial triple. SetEntries bypasses the indexes and the counter, and leaves a port transfer in
 * progress undisturbed.
 */
#include "platform/vga_dac.h"

namespace platform {

namespace {
constexpr uint8_t kComponentMask = 0x3F;  // the DAC's 6-bit components
}

void VgaDac::WriteReadIndex(uint8_t index) {
  read_index_ = index;
  component_ = 0;
  read_mode_ = true;
}

void VgaDac::WriteWriteIndex(uint8_t index) {
  write_index_ = index;
  component_ = 0;
  read_mode_ = false;
}

uint8_t VgaDac::ReadData() {
  const uint8_t value = rgb_[3 * read_index_ + component_];
  if (++component_ == 3) {
    component_ = 0;
    ++read_index_;  // 8-bit: 255 wraps to 0
  }
  return value;
}

void VgaDac::WriteData(uint8_t value) {
  // Held back until blue arrives, so a half-written entry still shows its old colour.
  pending_[component_] = value & kComponentMask;
  if (++component_ == 3) {
    component_ = 0;
    for (int c = 0; c < 3; ++c) rgb_[3 * write_index_ + c] = pending_[c];
    ++write_index_;  // 8-bit: 255 wraps to 0
  }
}

void VgaDac::SetEntries(uint8_t first, std::span<const uint8_t> rgb) {
  uint8_t index = first;
  // An incomplete triple at the end is ignored.
  for (size_t i = 0; i + 3 <= rgb.size(); i += 3, ++index) {
    for (int c = 0; c < 3; ++c) rgb_[3 * index + c] = rgb[i + c] & kComponentMask;
  }
}

}  // namespace platform
