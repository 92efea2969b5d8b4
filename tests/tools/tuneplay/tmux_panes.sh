# What tuneplay's tests in tmux share, sourced by them: fail, a skip (exit code 77) without tmux,
# a scratch folder ($work) and a tmux server of the test's own ($socket), both removed on every
# way out, and wait_for over the script's own `pane` (its text of a pane).
fail() { echo "FAILED: $*" >&2; exit 1; }
command -v tmux >/dev/null || { echo "skipped: no tmux"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tuneplay-e2e.XXXXXX")
socket="tuneplay-e2e-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"  # SDL keeps some to exit

wait_for() {  # wait_for SESSION REGEX SECONDS
  for _ in $(seq $(($3 * 10))); do
    pane "$1" | grep -qE -- "$2" && return 0
    sleep 0.1
  done
  fail "the pane never showed /$2/: $(pane "$1")"
}
