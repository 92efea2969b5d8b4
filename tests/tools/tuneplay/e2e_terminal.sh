# tuneplay in real time in a terminal (tmux, SDL's dummy audio driver): the status line shows
# and moves on, Space pauses, - and + move the volume, n goes on to the next FILE and past the
# last one ends the run, q and Esc end it with exit status 0, Ctrl-C and SIGTERM with 130 and
# 143; every way out gives the terminal back (the main screen, echo and line editing on).
# Exit code 77 (skipped) without tmux.
set -euo pipefail

source "$(dirname "$0")/tmux_panes.sh"

# start SESSION [FILE...]: tuneplay in a 100 x 20 pane (the intro's tune without FILEs);
# afterwards the pane shows its exit status and the terminal modes that matter.
start() {
  local after='echo "exit=$?"; stty -a | tr " ;" "\n\n" | grep -x -e icanon -e -icanon -e echo -e -echo'
  local session=$1 files="'$TUNE'"
  shift
  [ $# -eq 0 ] || files=$(printf "'%s' " "$@")
  tmux -L "$socket" new-session -d -s "$session" -x "${COLUMNS_WIDE:-100}" -y 20 \
    "SDL_AUDIODRIVER=dummy '$TUNEPLAY' $files; $after; sleep 60"
}
pane() { tmux -L "$socket" capture-pane -t "$1" -p | sed -e 's/[[:space:]]*$//' | grep -v '^$' || true; }
alternate_on() { tmux -L "$socket" display -p -t "$1" '#{alternate_on}'; }
status_of() { pane "$1" | grep -E '^(file [0-9]+/[0-9]+  )?order ' || true; }
# After the end: the main screen is back, as it was (nothing of tuneplay's left on it), with the
# exit status and the modes restored.
expect_restored() {  # expect_restored SESSION EXIT_CODE
  wait_for "$1" '^exit=' 10
  [ "$(alternate_on "$1")" = 0 ] || fail "$1: still on the alternate screen"
  local expected="exit=$2"$'\n'"icanon"$'\n'"echo"
  [ "$(pane "$1")" = "$expected" ] || fail "$1: after the end the pane shows: $(pane "$1")"
}

status_line='^(file [0-9]+/[0-9]+  )?order +[0-9]+/23  pattern +[0-9]+  line +[0-9]+  speed +2  [0-9]+:[0-9]{2}\.[0-9]  vol 64  '

start keys
wait_for keys "$status_line" 10
[ "$(alternate_on keys)" = 1 ] || fail "not on the alternate screen while playing"
pane keys | grep -qF "q or Esc: quit" || fail "no key help: $(pane keys)"
first=$(status_of keys)
sleep 0.6
[ "$(status_of keys)" != "$first" ] || fail "the status line does not move on: $first"
tmux -L "$socket" send-keys -t keys Space
wait_for keys 'paused$' 5
paused=$(status_of keys)
sleep 0.6
[ "$(status_of keys)" = "$paused" ] || fail "paused, yet the status moves: $(status_of keys)"
tmux -L "$socket" send-keys -t keys Space
sleep 0.6
! status_of keys | grep -q 'paused' || fail "Space did not resume: $(status_of keys)"
[ "$(status_of keys)" != "$paused" ] || fail "resumed, yet the status stands still"
tmux -L "$socket" send-keys -t keys -
wait_for keys '  vol 60  ' 5
tmux -L "$socket" send-keys -t keys +
wait_for keys '  vol 64  ' 5
order_of() { status_of "$1" | sed -E 's/^(file [0-9]+\/[0-9]+  )?order +([0-9]+)\/.*/\2/'; }
tmux -L "$socket" send-keys -t keys Right
wait_for keys '  0:1[0-9]\.[0-9]  vol' 5
tmux -L "$socket" send-keys -t keys Left
wait_for keys '  0:0[0-9]\.[0-9]  vol' 5
before=$(order_of keys)
tmux -L "$socket" send-keys -t keys Up
sleep 0.3
[ "$(order_of keys)" -gt "$before" ] || fail "Up did not move on an order entry: $(status_of keys)"
tmux -L "$socket" send-keys -t keys Down
sleep 0.3
[ "$(order_of keys)" -eq "$before" ] || fail "Down did not go back an entry: $(status_of keys)"
tmux -L "$socket" send-keys -t keys q
expect_restored keys 0
echo "after q the pane shows:"; pane keys

cp "$TUNE" "$work/second.rad"
start next "$TUNE" "$work/second.rad"
wait_for next "$status_line" 10
pane next | grep -qF "tuneplay  $TUNE" || fail "the first FILE is not named: $(pane next)"
tmux -L "$socket" send-keys -t next n
wait_for next "tuneplay  $work/second.rad" 5
tmux -L "$socket" send-keys -t next n
expect_restored next 0

start escape
wait_for escape "$status_line" 10
tmux -L "$socket" send-keys -t escape Escape
expect_restored escape 0

start break
wait_for break "$status_line" 10
tmux -L "$socket" send-keys -t break C-c
expect_restored break 130

start term
wait_for term "$status_line" 10
shell=$(tmux -L "$socket" display -p -t term '#{pane_pid}')
player=$(pgrep -P "$shell" | head -n 1)
[ -n "$player" ] || fail "no tuneplay process under the pane's shell"
kill -TERM "$player"
expect_restored term 143

# A pane of 40 columns: the FILE's place first, the status and the keys wrapped whole.
COLUMNS_WIDE=40 start narrow "$TUNE" "$work/second.rad"
wait_for narrow '^file 1/2  order +[0-9]+/23  pattern +[0-9]+$' 10
wait_for narrow '^line +[0-9]+  speed +2  [0-9]+:[0-9]{2}\.[0-9]  vol 64$' 5
pane narrow | grep -qx 'q or Esc: quit   Space: pause' || fail "keys not wrapped: $(pane narrow)"
pane narrow | grep -qx 'Left/Right: 10 s   Up/Down: order' || fail "keys cut: $(pane narrow)"
tmux -L "$socket" send-keys -t narrow q
expect_restored narrow 0

echo "tuneplay in a terminal: status line, pause, volume, seeking, next, q, Esc, Ctrl-C and SIGTERM all as expected"
