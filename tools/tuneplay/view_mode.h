// Which views the real-time screen shows beside its status line: none, the channels' meters, the
// pattern view, or both; `v` steps through them in that order and --view chooses the first.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tuneplay {

enum class View : uint8_t { kStatus, kMeters, kPattern, kAll };

// "status", "meters", "pattern", "all"; none for another name.
std::optional<View> ViewNamed(std::string_view name);
// The view after `view`, the last followed by the first.
View NextView(View view);

inline bool ShowsMeters(View view) {
  return view == View::kMeters || view == View::kAll;
}
inline bool ShowsPattern(View view) {
  return view == View::kPattern || view == View::kAll;
}

}  // namespace tuneplay
