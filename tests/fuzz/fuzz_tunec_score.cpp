// tunec's score compiler over arbitrary text: it either reports a fault on a line of the score
// (or, line 0, of the whole tune) or gives bytes that walk as a complete RAD 1.0 tune, all of
// which the player reads from a file (player::TuneFileRange, its own rule and limit).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "player/player.h"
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
  if (layout.status != player::WalkStatus::kOk) {
    std::fprintf(stderr, "tunec wrote %zu bytes that do not walk as a tune (status %d)\n",
                 result.bytes.size(), static_cast<int>(layout.status));
    std::abort();
  }
  // A file of these bytes, read whole: the player must read every one of them.
  const int64_t tune_size = static_cast<int64_t>(result.bytes.size());
  const std::optional<uint16_t> read = player::TuneFileRange(tune_size, 0, 0);
  if (!read || *read != tune_size) {
    std::fprintf(stderr, "tunec wrote %zu bytes, of which the player reads %d\n",
                 result.bytes.size(), read ? int{*read} : 0);
    std::abort();
  }
  return 0;
}
