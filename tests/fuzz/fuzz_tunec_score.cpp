// tunec's score compiler over arbitrary text: it either reports a fault on a line of the score
// or gives bytes that walk as a complete RAD 1.0 tune, no larger than the largest heap block.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "player/tune_format.h"
#include "tools/tunec/score_compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const tunec::CompileResult result = tunec::CompileScore(text);
  if (!result.ok) {
    if (result.error.message.empty() || result.error.line < 0) {
      std::fprintf(stderr, "a refused score without a message or with line %d\n",
                   result.error.line);
      std::abort();
    }
    return 0;
  }
  const player::TuneLayout layout = player::WalkTune(result.bytes);
  if (layout.status != player::WalkStatus::kOk || result.bytes.size() > 65'528) {
    std::fprintf(stderr, "tunec wrote %zu bytes that do not walk as a tune (status %d)\n",
                 result.bytes.size(), static_cast<int>(layout.status));
    std::abort();
  }
  return 0;
}
