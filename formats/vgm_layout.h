// The numbers of the VGM file layout that its reader and its writer share.
#pragma once

#include <cstdint>

namespace formats::vgm_layout {

inline constexpr uint32_t kVgmMagic = 0x206D6756;  // "Vgm "
inline constexpr uint32_t kGd3Magic = 0x20336447;  // "Gd3 "
inline constexpr uint32_t kGd3Version = 0x100;
inline constexpr int kGd3Strings = 11;
inline constexpr uint32_t kHeaderSize151 = 0x80;

}  // namespace formats::vgm_layout
