# Shared by the end-to-end scripts: a scratch folder, a private X server, waiting, failing.
# Exit code 77 means "skipped" to CTest.

set -euo pipefail

skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kyrn-e2e.XXXXXX")
cleanup_steps=()
cleanup() {
  for step in "${cleanup_steps[@]}"; do eval "$step" || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Display and audio libraries keep some allocations until exit; the sanitizer build's leak check
# would report those, not ours (the host's own code is covered by the unit tests).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# start_xvfb [WxH [ARGS...]]: starts Xvfb (1024x768 unless given; ARGS for it besides) on a free
# display number and exports DISPLAY. -noreset: by default the server resets when its last
# client leaves and drops every connection still being set up, so a window opened just as a
# polling xdotool or the intro before it left found no display.
start_xvfb() {
  command -v Xvfb >/dev/null || skip "no Xvfb"
  local size=${1:-1024x768}
  shift || true
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset "$@" 3>"$work/display" \
    >/dev/null 2>&1 &
  local xvfb=$!
  cleanup_steps+=("kill $xvfb; wait $xvfb 2>/dev/null")
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(cat "$work/display")"
}

# wait_for PID SECONDS: waits for the process to end; its exit code is in $waited_code.
wait_for() {
  local pid=$1 seconds=$2
  for _ in $(seq $((seconds * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    fail "the intro did not end within $seconds s"
  fi
  waited_code=0
  wait "$pid" || waited_code=$?
}

# eventually SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds or SECONDS have
# passed, for what a busy machine may take a while to show; its status is the last run's.
eventually() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

farewell="Loader by Velkoran - KyRN '96"
