#!/usr/bin/env bash
# The golden run: the SHA-256 of every file of a default intro-capture (each refresh image,
# audio.wav, opl.vgm, text.txt) and of one with a key at refresh 250 (the fade and the farewell
# line), and of `tuneplay --log-writes` for the intro's tune, against the sums kept here. Beside
# the files' sums, NAME.pixels.sha256 sums what each refresh image shows (its size, aspect,
# palette and indices, decoded by PNG_PIXELS), so that a new PNG encoding, which changes the
# files' sums, is seen to keep every picture.
# A change to any of them is a change of what the user sees or hears.
# Usage: golden_run.sh            check (the test)
#        golden_run.sh --update   write the sums anew (only when a change is meant)
# Needs INTRO_CAPTURE, PNG_PIXELS, TUNEPLAY and TUNE in the environment.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kyrn-golden.XXXXXX")
trap 'rm -rf "$work"' EXIT

# capture NAME EXPECTED_CODE [OPTION]...: one capture and the sums of all its files.
capture() {
  local name=$1 expected=$2 code=0
  shift 2
  "$INTRO_CAPTURE" "$@" "$work/$name" >"$work/$name.out" 2>"$work/$name.err" || code=$?
  if [ "$code" -ne "$expected" ]; then
    echo "FAILED: intro-capture $* ended with exit code $code, not $expected" >&2
    cat "$work/$name.err" >&2
    exit 1
  fi
  (cd "$work/$name" && sha256sum -- *) >"$work/$name.sha256"
  mkdir "$work/$name-pixels"
  "$PNG_PIXELS" "$work/$name-pixels" "$work/$name"/*.png
  (cd "$work/$name-pixels" && sha256sum -- *) >"$work/$name.pixels.sha256"
}
capture capture 0  # the default run ends at its refresh limit, its normal end
capture capture-key-at-250 0 --key-at 250
"$TUNEPLAY" --log-writes - "$TUNE" | sha256sum | sed 's/ .*//' >"$work/tuneplay-log-writes.sha256"

if [ "${1:-}" = --update ]; then
  cp "$work/capture.sha256" "$work/capture-key-at-250.sha256" "$work/tuneplay-log-writes.sha256" \
    "$work/capture.pixels.sha256" "$work/capture-key-at-250.pixels.sha256" "$here/"
  echo "golden sums written to $here"
  exit 0
fi

status=0
for name in capture.sha256 capture-key-at-250.sha256 capture.pixels.sha256 \
  capture-key-at-250.pixels.sha256 tuneplay-log-writes.sha256; do
  if ! diff -q "$here/$name" "$work/$name" >/dev/null; then
    echo "FAILED: $name differs from the golden run:" >&2
    diff "$here/$name" "$work/$name" | head -20 >&2
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "golden run unchanged: two captures and the tune's write log"
exit "$status"
