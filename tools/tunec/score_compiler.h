// Compiles a score (our text notation of a tune, see assets/tune/README.md) to RAD 1.0 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/tunec/tune_model.h"

namespace tunec {

struct ScoreError {
  int line = 0;  // 1-based line of the score the fault is on; 0 for a fault of the whole tune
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

// ParseScore, then WriteRad, then the checks that need the finished bytes (the size): a tune
// longer than the player reads of a file is refused.
CompileResult CompileScore(std::string_view text);

// How many bytes of a tune file `size` bytes long the player reads (player::TuneFileRange):
// all of them up to its limit, 65,528.
int PlayerReadsOf(int size);

}  // namespace tunec
