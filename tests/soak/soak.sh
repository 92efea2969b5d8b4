# The intro for an hour of real time (SOAK_MINUTES, default 60) in a window under Xvfb and in a
# terminal under tmux at once, with SDL's dummy audio, then a key. For each: resident memory at
# the start and the end (growth at most 1 MB), audio buffers that went out late (none), the
# refreshes shown and where the audio was rendered to against the host's clock (each within one
# refresh), exit code 0 and the farewell line. Label soak: not in the default run.
source "$(dirname "$0")/../tools/intro/e2e_lib.sh"

minutes=${SOAK_MINUTES:-60}
refresh_s=0.014268173  # one refresh of the 70.086 Hz monitor
command -v tmux >/dev/null || skip "no tmux"
[ -n "${X_SEND:-}" ] || skip "x-send was not built (no Xlib)"
start_xvfb

rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }

title="KyRN '96 Loader"
KYRN_RUN_REPORT=1 SDL_AUDIODRIVER=dummy "$INTRO" >"$work/window.out" 2>"$work/window.err" &
window_pid=$!
"$X_SEND" "$title" wait || fail "no window appeared"

socket="kyrn-soak-$$"
cleanup_steps+=("tmux -L $socket kill-server 2>/dev/null")
tmux -L "$socket" new-session -d -s soak -x 160 -y 50 \
  "env -u DISPLAY -u WAYLAND_DISPLAY COLORTERM=truecolor KYRN_RUN_REPORT=1 SDL_AUDIODRIVER=dummy '$INTRO' 2>'$work/terminal.err'; echo \"exit=\$?\" >'$work/terminal.code'; sleep 600"
terminal_pid=""
for _ in $(seq 100); do
  terminal_pid=$(pgrep -P "$(tmux -L "$socket" display-message -p -t soak '#{pane_pid}')" || true)
  [ -n "$terminal_pid" ] && break
  sleep 0.1
done
[ -n "$terminal_pid" ] || fail "the intro did not start in tmux"

sleep 10  # past start-up: the picture is up, the music plays
window_start=$(rss_kb "$window_pid")
terminal_start=$(rss_kb "$terminal_pid")
sleep $((minutes * 60 - 10))
window_end=$(rss_kb "$window_pid")
terminal_end=$(rss_kb "$terminal_pid")

"$X_SEND" "$title" key space || fail "the window had gone before the key"
tmux -L "$socket" send-keys -t soak x
wait_for "$window_pid" 20
window_code=$waited_code
for _ in $(seq 200); do
  [ -s "$work/terminal.code" ] && break
  sleep 0.1
done

failures=0
check() {  # check NAME RSS_START RSS_END EXIT_CODE REPORT_FILE FAREWELL_TEXT
  local name=$1 start=$2 end=$3 code=$4 report farewell_text=$6
  report=$(grep '^run: ' "$5" || true)
  echo "$name: resident memory ${start} KB at the start, ${end} KB at the end ($((end - start)) KB)"
  echo "$name: ${report:-no run report}; exit code $code"
  local verdict
  verdict=$(awk -v line="$report" -v period="$refresh_s" -v grown=$((end - start)) '
    BEGIN {
      n = split(line, f, /[ ,]+/)
      for (i = 1; i <= n; ++i) {
        if (f[i] == "refreshes") refreshes = f[i + 1]
        if (f[i] == "at") shown = f[i + 1]
        if (f[i] == "due") due = f[i + 1]
        if (f[i] == "lag") lag = f[i + 1] / 1e3
        if (f[i] == "underruns") underruns = f[i + 1]
      }
      if (refreshes == "" || lag == "") { print "no report"; exit }
      video_drift = shown - due
      printf "last refresh %.2f ms after it was due, audio %.2f ms behind where it belongs, underruns %d", video_drift * 1e3, lag * 1e3, underruns
      if (grown > 1024) printf "; FAILED: memory grew by more than 1 MB"
      if (underruns != 0) printf "; FAILED: underruns"
      if (video_drift < 0 || video_drift > period) printf "; FAILED: refreshes off the host clock"
      if (lag < -period || lag > period) printf "; FAILED: audio off the host clock"
    }')
  echo "$name: $verdict"
  [[ $verdict != *FAILED* && $verdict != "no report" ]] || failures=$((failures + 1))
  [ "$code" = 0 ] || { echo "$name: FAILED: exit code $code"; failures=$((failures + 1)); }
  [ "$farewell_text" = "$farewell" ] || { echo "$name: FAILED: the farewell line is '$farewell_text'"; failures=$((failures + 1)); }
}
check window "$window_start" "$window_end" "$window_code" "$work/window.err" "$(cat "$work/window.out")"
terminal_code=$(sed -n 's/^exit=//p' "$work/terminal.code")
terminal_farewell=$(tmux -L "$socket" capture-pane -t soak -p | sed -e 's/[[:space:]]*$//' | grep -v '^$' | head -1)
check terminal "$terminal_start" "$terminal_end" "${terminal_code:-none}" "$work/terminal.err" "$terminal_farewell"
[ "$failures" -eq 0 ] || fail "$failures soak checks failed"
echo "soak: ${minutes} minutes in the window and the terminal, all as expected"
