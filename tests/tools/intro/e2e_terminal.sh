# The terminal front end under tmux: the picture appears in block characters, in 24-bit colour
# where COLORTERM offers it and in the 256-colour palette where it does not, a key ends the intro
# and the farewell line is what the pane shows afterwards; Ctrl-C is a break ("^C", exit code
# 255); a terminal that stops reading holds up neither the program (it runs on and draws again
# when the terminal reads) nor the end; with neither a display nor a terminal, or in a dumb
# terminal, the intro says so in one line, naming a display that was set but could not be reached.
# In 24-bit colour every half cell of the pane shows exactly the colour of its pixel in one of
# intro-capture's refreshes (e2e-pane-check says how the stars, placed at random, are counted).
source "$(dirname "$0")/e2e_lib.sh"

# Nowhere to show the intro: no display, no terminal.
code=0
env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy "$INTRO" </dev/null >"$work/out" \
  2>"$work/err" || code=$?
[ "$code" -ne 0 ] || fail "exit code 0 with nowhere to draw"
[ ! -s "$work/out" ] || fail "standard output without a terminal: $(cat "$work/out")"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "not one line on standard error: $(cat "$work/err")"
# A display named but not there: the line says which, for it is the thing to mend.
code=0
env -u WAYLAND_DISPLAY DISPLAY=:none SDL_AUDIODRIVER=dummy "$INTRO" </dev/null >/dev/null \
  2>"$work/err" || code=$?
[ "$code" -ne 0 ] || fail "exit code 0 with an unreachable display and no terminal"
grep -qx "kyrn-intro: no window could be opened on the display (DISPLAY=:none) and no terminal to draw in" \
  "$work/err" || fail "an unreachable display: $(cat "$work/err")"

command -v tmux >/dev/null || skip "no tmux"
socket="kyrn-e2e-$$"
cleanup_steps+=("tmux -L $socket kill-server 2>/dev/null")
run_in_tmux() {  # run_in_tmux SESSION [VAR=VALUE...]: the intro in a 100 x 40 pane without a display
  local session=$1
  shift
  tmux -L "$socket" new-session -d -s "$session" -x 100 -y 40 \
    "env -u DISPLAY -u WAYLAND_DISPLAY -u COLORTERM SDL_AUDIODRIVER=dummy $* '$INTRO' 2>'$work/$session.err'; echo \"exit=\$?\"; sleep 60"
}
pane_text() { tmux -L "$socket" capture-pane -t "$1" -p | sed -e 's/[[:space:]]*$//' | grep -v '^$' || true; }
# pane_has SESSION GREP_ARGS...: the pane's text matches. Read whole first: a grep -q that
# leaves early could fail tmux's write under pipefail.
pane_has() {
  local text
  text=$(pane_text "$1")
  shift
  grep -q "$@" <<<"$text"
}
wait_for_text() {  # wait_for_text SESSION TEXT SECONDS
  eventually "$3" pane_has "$1" -F -- "$2" || fail "the pane never showed '$2': $(pane_text "$1")"
}
# wait_for_picture SESSION SECONDS: until the pane shows the intro's half blocks (a started intro
# whose program's thread draws; a sanitizer build on a busy machine takes seconds to get there).
wait_for_picture() {
  eventually "$2" pane_has "$1" -e $'\xe2\x96\x80' -e $'\xe2\x96\x84' || fail "no half blocks in the pane"
}

# 20 s of refreshes: a slow (sanitizer) build may take seconds to show its first frame in tmux.
"$INTRO_CAPTURE" --refreshes 1400 "$work/capture" >/dev/null 2>&1 || [ $? -eq 124 ] ||
  fail "intro-capture failed"
run_in_tmux key COLORTERM=truecolor
wait_for_picture key 20
sleep 1
picture=$(tmux -L "$socket" capture-pane -t key -p -e)
grep -q $'\x1b\\[[34]8;2;' <<<"$picture" || fail "no 24-bit colour in the pane"
# The pane as tmux holds it, trailing spaces and all (-N); a capture may fall between the two
# halves of an update that tmux read in two parts, so a few are tried.
pane_matches() {
  tmux -L "$socket" capture-pane -t key -p -e -N >"$work/pane"
  "$E2E_PANE_CHECK" "$work/pane" "$work/capture" >"$work/pane-check" 2>&1
}
eventually 3 pane_matches || fail "the pane is not the picture: $(cat "$work/pane-check")"
tmux -L "$socket" send-keys -t key x
wait_for_text key "exit=" 10
[ "$(pane_text key)" = "$farewell"$'\n'"exit=0" ] || fail "after a key the pane shows: $(pane_text key)"

# tmux stops reading (stopped itself): the program's thread still wakes at every retrace and
# timer tick (88 times a second) instead of sitting in a write to the full terminal. A thread
# stuck in that write wakes at most once in the 2 s; one that runs on, about 176 times. tmux stops
# only once the intro draws: one stopped earlier can leave the window before the program's thread
# has started.
run_in_tmux stalled COLORTERM=truecolor
wait_for_picture stalled 20
server=$(tmux -L "$socket" display-message -p '#{pid}')
intro_pid=$(pgrep -P "$(tmux -L "$socket" display-message -p -t stalled '#{pane_pid}')" -f "$INTRO" | head -1)
[ -n "$intro_pid" ] || fail "no intro in the stalled pane"
program_wakes() {
  local task
  for task in /proc/"$intro_pid"/task/*; do
    [ "$(cat "$task/comm")" = program ] && awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status"
  done
}
[ -n "$(program_wakes)" ] || fail "no program thread in the intro of the stalled pane"
kill -STOP "$server"
sleep 1  # the terminal's buffer fills
before=$(program_wakes)
sleep 2
after=$(program_wakes)
kill -CONT "$server"
[ $((after - before)) -ge 30 ] ||
  fail "the program's thread woke $((after - before)) times in 2 s while the terminal did not read"
sleep 1
tmux -L "$socket" send-keys -t stalled x
wait_for_text stalled "exit=" 10
[ "$(pane_text stalled)" = "$farewell"$'\n'"exit=0" ] ||
  fail "after the terminal read again and a key, the pane shows: $(pane_text stalled)"

run_in_tmux break
wait_for_picture break 20
sleep 0.5
picture=$(tmux -L "$socket" capture-pane -t break -p -e)
grep -q $'\x1b\\[[34]8;5;' <<<"$picture" || fail "no 256-colour palette in the pane without COLORTERM"
! grep -q $'\x1b\\[[34]8;2;' <<<"$picture" || fail "24-bit colour without COLORTERM"
tmux -L "$socket" send-keys -t break C-c
wait_for_text break "exit=" 10
[ "$(pane_text break)" = "$farewell"$'\n'"^C"$'\n'"exit=255" ] ||
  fail "after Ctrl-C the pane shows: $(pane_text break)"
run_in_tmux dumb TERM=dumb
wait_for_text dumb "exit=" 10
[ "$(pane_text dumb)" = "exit=1" ] || fail "in a dumb terminal the pane shows: $(pane_text dumb)"
[ "$(wc -l <"$work/dumb.err")" -eq 1 ] && grep -q "TERM=dumb" "$work/dumb.err" ||
  fail "not one line naming TERM=dumb on standard error: $(cat "$work/dumb.err")"
echo "terminal: picture, colours, key, break, dumb terminal and fallback all as expected"
