// Compiles a score (our text notation of a tune, see assets/tune/README.md) to RAD 1.0 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/tunec/tune_model.h"

namespace tunec {

struct ScoreError {
  int line = 0;  // 1-based line of the score the fault is on
  std::string message;
};

struct ParseResult {
  bool ok = false;
  Tune tune;
  ScoreError error;
};

struct CompileResult {
  bool ok = false;
  std::vector<std::uint8_t> bytes;
  ScoreError error;
};

// Reads the score into a tune; the first fault ends the reading.
ParseResult ParseScore(std::string_view text);

// ParseScore, then WriteRad, then the checks that need the finished bytes (the size).
CompileResult CompileScore(std::string_view text);

}  // namespace tunec
