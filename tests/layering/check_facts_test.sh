#!/usr/bin/env bash
# check_facts.sh over small trees of its own: each case is one file with one line, and whether
# the check must refuse it (a fact typed again in code) or pass it (a comment, a help text, the
# fact's home, a name taken from the home).
# Usage: check_facts_test.sh CHECK_FACTS SCRATCH_PARENT
set -euo pipefail
check=$1
mkdir -p "$2"
work=$(mktemp -d "$2/facts.XXXXXX")
trap 'rm -rf "$work"' EXIT

# EXPECTED|FILE|LINE: refuse or pass.
cases=(
  "refuse|host/pace.cpp|constexpr auto kRefreshPeriod = std::chrono::nanoseconds(14'268'173);"
  "refuse|host/pace.cpp|constexpr auto kDrawPeriod = std::chrono::nanoseconds(28536346);"
  "refuse|formats/video.cpp|constexpr uint64_t kDotClockHz = 25'175'000;"
  "refuse|formats/video.cpp|constexpr AVRational kRefreshPeriod = {1'796, 125'875};"
  "refuse|formats/video.h|inline constexpr uint32_t kNativeAudioRateHz = 49'716;  // as in audio.wav"
  "refuse|web/page.cpp|const double rate = 3579545 / 72.0;"
  "refuse|web/page.cpp|{ draw(HEAPU8.subarray(rgba, rgba + 320 * 200 * 4), refresh); }"
  "refuse|host/picture.h|inline constexpr int kPictureColumns = 320;"
  "refuse|tools/x/y.cpp|return uint32_t((v << 2) | (v >> 4));"
  "refuse|tools/x/y.cpp|constexpr uint8_t kJumpMarker = 0x80;"
  "refuse|tools/x/main.cpp|constexpr int kSignalExitBase = 128;"
  "pass|host/exit_status.h|inline constexpr int kSignalExitBase = 128;"
  "refuse|host/after.cpp|/* a comment */ constexpr int kRows = 200;"
  "pass|host/pace.cpp|// The monitor's refresh, 14,268,123 ns (14'268'123), 70.086 Hz."
  "pass|tools/x/help.h|\"  audio.wav  16-bit mono at the chip's native rate (49716 Hz)\\n\""
  "pass|host/pace.cpp|constexpr auto kRefreshPeriod = std::chrono::nanoseconds(platform::VgaTiming::kFrameNsNearest);"
  "pass|host/picture.h|inline constexpr int kPictureColumns = platform::kGraphicsColumns;"
  "pass|platform/vga_timing.h|static constexpr uint64_t kDotClockHz = 25'175'000;"
  "refuse|playback/polyphase_resampler.cpp|constexpr double kMeasuredRatio = 48'000 / (3'579'545 / 72.0);"
  "refuse|web/page_host.js|const kChipRateHz = 3579545 / 72;"
  "pass|web/page_host.js|const rate = Module._kyrn_chip_rate_hz();  // 49,716 Hz"
  "pass|host/keys.cpp|const char kQuote = '\\''; int a = 3200; int b = 2000;"
  "pass|host/buffer.cpp|constexpr int kFrames = 2'048;  // 32'000 / 16"
)

failures=0
for entry in "${cases[@]}"; do
  expected=${entry%%|*}
  rest=${entry#*|}
  file=${rest%%|*}
  line=${rest#*|}
  tree="$work/tree"
  rm -rf "$tree"
  mkdir -p "$tree/host" "$tree/$(dirname "$file")"
  printf '%s\n' "$line" >"$tree/$file"
  if bash "$check" "$tree" >/dev/null 2>&1; then got=pass; else got=refuse; fi
  if [ "$got" != "$expected" ]; then
    echo "FAILED: expected $expected, got $got: $file: $line" >&2
    failures=$((failures + 1))
  fi
done

# A block comment is followed across lines: the number inside it is not code, the one after is.
tree="$work/tree"
rm -rf "$tree"
mkdir -p "$tree/host"
printf '/* the chip runs at\n   3'"'"'579'"'"'545 Hz */\nint x = 1;\n' >"$tree/host/block.cpp"
if ! bash "$check" "$tree" >/dev/null 2>&1; then
  echo "FAILED: a number inside a block comment was taken for code" >&2
  failures=$((failures + 1))
fi
printf '/* the chip\n */ int rate = 49716;\n' >"$tree/host/block.cpp"
if bash "$check" "$tree" >/dev/null 2>&1; then
  echo "FAILED: a number after a block comment's end was missed" >&2
  failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "check_facts: ${#cases[@]} lines and 2 block comments judged as expected"
