// Lays a tune out as the bytes of a RAD 1.0 file.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/tunec/tune_model.h"

namespace tunec {

// The customary 16-byte signature; a player examines only its first four bytes, "RAD ".
inline constexpr char kSignature[] = "RAD by REALiTY!!";
inline constexpr std::uint8_t kVersion = 0x10;

// Header, description, instrument list, order list, pattern offset table, then the patterns in
// the tune's storage order. Patterns with no stored line keep offset 0.
std::vector<std::uint8_t> WriteRad(const Tune& tune);

// Bytes that one pattern takes when stored: a line byte per stored line, 3 bytes per entry.
int StoredPatternSize(const Pattern& pattern);

}  // namespace tunec
