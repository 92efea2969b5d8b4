/*
 * Looks views up by name and steps through them, both from one table whose order is the stepping
 * order.
 */
#include "tools/tuneplay/view_mode.h"

#include <array>
#include <utility>

namespace tuneplay {

namespace {
constexpr std::array<std::pair<std::string_view, View>, 4> kViews = {{
    {"status", View::kStatus},
    {"meters", View::kMeters},
    {"pattern", View::kPattern},
    {"all", View::kAll},
}};
}  // namespace

std::optional<View> ViewNamed(std::string_view name) {
  for (const auto& [view_name, view] : kViews) {
    if (view_name == name) return view;
  }
  return std::nullopt;
}

View NextView(View view) {
  for (size_t i = 0; i < kViews.size(); ++i) {
    // The remainder wraps the end: kAll at index 3 gives (3 + 1) % 4 = 0, kStatus.
    if (kViews[i].second == view) return kViews[(i + 1) % kViews.size()].second;
  }
  return View::kStatus;
}

}  // namespace tuneplay
