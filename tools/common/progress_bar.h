// A long run's progress on a terminal (kyrn-intro-record, kyrn-intro-capture, tuneplay --video):
// one line, redrawn in place, with the refreshes (or other units) done, of how many when the
// run's length is known (its limit, or a key's refresh and the fade), as a bar with the time left
// at the pace so far.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace tools_common {

class ProgressBar {
 public:
  // Draws on `out` only when it is a terminal; `unit` names what is counted.
  ProgressBar(std::FILE* out, std::optional<uint64_t> total, const char* unit = "refreshes");
  void Update(uint64_t done);
  // Clears the line.
  void Close();

 private:
  std::FILE* out_;
  bool shown_;
  std::optional<uint64_t> total_;
  const char* unit_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace tools_common
