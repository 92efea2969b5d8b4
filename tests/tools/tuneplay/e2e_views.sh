# tuneplay's views in a terminal (tmux, SDL's dummy audio driver): paused at a known place, the
# pattern view shows the lines the library formats for that order entry (pattern_lines, over
# kyrnplay_pattern_line), the cursor row in the middle on the line that the status line names;
# the views fit panes of 40, 80 and 200 columns without a row wrapped or cut, with as many
# channels as fit and the mark for the rest; v steps through the views; 1 to 9 mute a channel and
# say so in both views and leave the channels out of the sound heard, 0 unmutes all; without
# UTF-8 the bars are ASCII; a resize leaves nothing behind on the user's screen.
# Exit code 77 (skipped) without tmux.
set -euo pipefail

source "$(dirname "$0")/tmux_panes.sh"

# start SESSION COLUMNS ROWS ARGS...: tuneplay on the intro's tune in a pane that size.
start() {
  local session=$1 columns=$2 rows=$3
  shift 3
  tmux -L "$socket" new-session -d -s "$session" -x "$columns" -y "$rows" \
    "LANG=${VIEW_LANG:-C.UTF-8} SDL_AUDIODRIVER=${VIEW_AUDIO:-dummy} SDL_DISKAUDIOFILE='$work/heard.raw' '$TUNEPLAY' $* '$TUNE'; echo \"exit=\$?\"; sleep 60"
}
pane() { tmux -L "$socket" capture-pane -t "$1" -p | sed -e 's/[[:space:]]*$//'; }
quit() {  # quit SESSION: q ends the run with exit status 0
  tmux -L "$socket" send-keys -t "$1" q
  wait_for "$1" '^exit=0$' 10
}

# Paused on the second order entry's start, moved on a little: the grid against the library.
start pattern 100 30 --view pattern
wait_for pattern '^order entry 0  pattern' 10
tmux -L "$socket" send-keys -t pattern Up
wait_for pattern '^order entry 1  pattern' 5
sleep 0.4
tmux -L "$socket" send-keys -t pattern Space
wait_for pattern 'paused$' 5
sleep 0.3  # what is heard catches up with the pause
pane pattern >"$work/pane"
entry=$(sed -nE 's/^order entry ([0-9]+)  pattern.*/\1/p' "$work/pane")
line=$(sed -nE 's/^order +[0-9]+\/[0-9]+  pattern +[0-9]+  line +([0-9]+) .*/\1/p' "$work/pane")
[ -n "$entry" ] && [ -n "$line" ] || fail "no order entry or line shown: $(cat "$work/pane")"
"$PATTERN_LINES" "$TUNE" "$entry" >"$work/library"
grep -E '^[0-9]{2}\|' "$work/pane" >"$work/rows" || fail "no pattern rows: $(cat "$work/pane")"
grep -qx 'ln|ch 1      |ch 2      |ch 3      |ch 4      |ch 5      |ch 6      |ch 7      |ch 8      |+1' \
  "$work/pane" || fail "the channels' header at 100 columns: $(cat "$work/pane")"
# At 100 columns 8 channels fit: each row is the library's line up to channel 8, then "|+1".
while IFS= read -r row; do
  number=${row:0:2}
  library=$(grep "^$number|" "$work/library" | cut -d'|' -f1-9)
  [ "$row" = "$library|+1" ] || fail "line $number shows '$row', the library formats '$library'"
done <"$work/rows"
# The rows are consecutive lines with the status line's in the middle (the upper of two middles),
# unless the pattern's first or last line cuts the rows on one side.
count=$(wc -l <"$work/rows")
[ "$count" -ge 9 ] || fail "only $count pattern rows in 30 rows: $(cat "$work/pane")"
first=$((10#$(head -n 1 "$work/rows" | cut -c1-2)))
last=$((10#$(tail -n 1 "$work/rows" | cut -c1-2)))
[ $((last - first + 1)) = "$count" ] || fail "the rows are not consecutive: $(cat "$work/rows")"
above=$((10#$line - first))
below=$((last - 10#$line))
[ "$above" = "$below" ] || [ $((above + 1)) = "$below" ] ||
  { [ "$first" = 0 ] && [ "$above" -lt "$below" ]; } ||
  { [ "$last" = 63 ] && [ "$above" -gt "$below" ]; } ||
  fail "line $line is not on the cursor row: $(cat "$work/rows")"
quit pattern

# The views at 40, 80 and 200 columns: every row within the pane, none wrapped, the channels
# that fit and the mark for the rest.
for case in "40 3 +6" "80 6 +3" "200 9 "; do
  read -r columns channels mark <<<"$case"
  session="wide$columns"
  start "$session" "$columns" 45 --view all
  wait_for "$session" '^order entry [0-9]+  pattern' 10
  wait_for "$session" '^9 --- ' 5
  sleep 0.5
  pane "$session" >"$work/pane"
  while IFS= read -r row; do
    [ "${#row}" -le "$columns" ] || fail "$columns columns: a row of ${#row}: '$row'"
  done <"$work/pane"
  header="ln"
  for channel in $(seq "$channels"); do header+=$(printf '|ch %-7s' "$channel"); done
  [ -z "$mark" ] || header+="|$mark"
  header=$(sed -e 's/ *$//' <<<"$header")  # as the pane gives it back
  grep -qxF "$header" "$work/pane" || fail "$columns columns: no header '$header': $(cat "$work/pane")"
  # Each grid row whole: its number, its channels' entries and the mark, nothing wrapped below.
  pattern_row="^[0-9]{2}(\\|[^|]{10}){$channels}${mark:+\\|\\$mark}\$"
  rows=$(grep -cE '^[0-9]{2}\|' "$work/pane")
  whole=$(grep -cE "$pattern_row" "$work/pane" || true)
  [ "$rows" -gt 0 ] && [ "$rows" = "$whole" ] ||
    fail "$columns columns: $whole of $rows pattern rows whole: $(cat "$work/pane")"
  # Nine meters, one row each: number, note, bar, level.
  meters=$(grep -cE '^[1-9] ([A-G][-#][0-7]|---|===) [^ ]+ +-?[0-9]+ dB$' "$work/pane" || true)
  [ "$meters" = 9 ] || fail "$columns columns: $meters meter rows: $(cat "$work/pane")"
  grep -qE '^order +[0-9]+/23' "$work/pane" || fail "$columns columns: no status: $(cat "$work/pane")"
  quit "$session"
done

# Resized while the views show, the run gives the terminal back as it found it: nothing of the
# views is left on the user's screen (tmux kept some rows of the alternate screen until it was
# cleared before leaving it).
start resized 60 30 --view all
wait_for resized '^order entry [0-9]+  pattern' 10
tmux -L "$socket" resize-window -t resized -x 150 -y 40
wait_for resized '\|ch 9' 5
quit resized
[ "$(pane resized | grep -v '^$')" = "exit=0" ] || fail "after a resize the pane keeps: $(pane resized)"

# Without UTF-8 the meters' bars and the status line's marks are ASCII.
VIEW_LANG=C start ascii 80 30 --view meters
wait_for ascii '^9 --- ' 10
sleep 0.3
pane ascii >"$work/pane"
! LC_ALL=C grep -q $'[\x80-\xff]' "$work/pane" || fail "not ASCII: $(cat "$work/pane")"
[ "$(grep -cE '^[1-9] ([A-G][-#][0-7]|---|===) [#.]+ +-?[0-9]+ dB$' "$work/pane")" = 9 ] ||
  fail "ASCII meters: $(cat "$work/pane")"
quit ascii

# v steps on from the meters to the pattern, to both, to the status line alone; 3 mutes channel
# 3 in both views, 0 unmutes it.
start keys 80 45 --view meters
wait_for keys '^9 --- ' 10
! pane keys | grep -q '^order entry' || fail "the meters view shows the pattern: $(pane keys)"
tmux -L "$socket" send-keys -t keys v
wait_for keys '^order entry [0-9]+  pattern' 5
! pane keys | grep -qE '^9 ' || fail "the pattern view shows meters: $(pane keys)"
tmux -L "$socket" send-keys -t keys v
wait_for keys '^9 ' 5
pane keys | grep -q '^order entry' || fail "all: no pattern view: $(pane keys)"
tmux -L "$socket" send-keys -t keys 3
wait_for keys '^3 ([A-G][-#][0-7]|---|===) muted$' 5
pane keys | grep -qF '|ch 3 muted|' || fail "the pattern's header does not say muted: $(pane keys)"
tmux -L "$socket" send-keys -t keys 5 0
wait_for keys '^3 ([A-G][-#][0-7]|---|===) [^m]' 5
! pane keys | grep -q 'muted' || fail "0 left a channel muted: $(pane keys)"
tmux -L "$socket" send-keys -t keys v
sleep 0.5
! pane keys | grep -qE '^(order entry|9 )' || fail "the status view shows views: $(pane keys)"
pane keys | grep -qE '^order +[0-9]+/23' || fail "no status line: $(pane keys)"
quit keys

# The mute keys act on the sound heard (SDL's disk driver writes it to a file, as the device
# would play it): all nine muted, what comes is silence; 0, and the music is back.
# silent_since BYTES: whether every byte written after the first BYTES is zero.
silent_since() { [ -z "$(tail -c +$(($1 + 1)) "$work/heard.raw" | tr -d '\0' | head -c 1)" ]; }
VIEW_AUDIO=disk start heard 80 45 --view meters
wait_for heard '^9 --- ' 10
sleep 1
! silent_since 0 || fail "the disk driver heard nothing before the mute"
tmux -L "$socket" send-keys -t heard 1 2 3 4 5 6 7 8 9
wait_for heard '^9 --- muted$' 5
sleep 0.5  # the buffers rendered before the keys are played out
from=$(stat -c %s "$work/heard.raw")
sleep 1
[ "$(stat -c %s "$work/heard.raw")" -gt "$from" ] || fail "the disk driver wrote nothing more"
silent_since "$from" || fail "all nine channels muted, yet something is heard"
tmux -L "$socket" send-keys -t heard 0
sleep 0.5
from=$(stat -c %s "$work/heard.raw")
sleep 1
! silent_since "$from" || fail "0 did not bring the music back"
quit heard

echo "tuneplay's views: the pattern as the library formats it, 40, 80 and 200 columns, v and the mute keys as expected"
