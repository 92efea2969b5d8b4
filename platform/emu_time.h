// Emulated time and the exact integer conversions between device clocks and nanoseconds.
//
// EmuTime counts nanoseconds since power-on. Device events (a PIT output edge, the start of a
// vertical retrace) are computed from their own clocks with 128-bit intermediate products, so
// the k-th event lands on the same nanosecond however long the machine has run: no drift
// accumulates from adding rounded periods.
#pragma once

#include <cstdint>

namespace platform {

using EmuTime = uint64_t;

inline constexpr EmuTime kNsPerSecond = 1'000'000'000;
inline constexpr EmuTime kNsPerMs = 1'000'000;
inline constexpr EmuTime kNever = UINT64_MAX;

// floor(a * b / c) without overflow of the product.
constexpr uint64_t MulDivFloor(uint64_t a, uint64_t b, uint64_t c) {
  return static_cast<uint64_t>(static_cast<unsigned __int128>(a) * b / c);
}

// ceil(a * b / c): the first whole nanosecond at or after an event given in another clock, so
// that converting that nanosecond back (MulDivFloor) lands on the event's own count.
constexpr uint64_t MulDivCeil(uint64_t a, uint64_t b, uint64_t c) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>((product + c - 1) / c);
}

}  // namespace platform
