// A command line's whole numbers, read the same way in every tool.
#pragma once

#include <charconv>
#include <cstdint>
#include <string_view>

namespace host {

// A whole decimal number of min..max with nothing else around it (no sign, no blanks).
inline bool ParseWholeNumber(std::string_view text, uint64_t min, uint64_t max, uint64_t& value) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  const char* end = text.data() + text.size();
  const auto [rest, status] = std::from_chars(text.data(), end, value);
  return status == std::errc() && rest == end && value >= min && value <= max;
}

}  // namespace host
