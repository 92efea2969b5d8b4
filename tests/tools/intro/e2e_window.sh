# The intro in a real window under Xvfb with SDL's dummy audio, as a user runs it:
# a screenshot (Ctrl+F5) during the orbit shows the logo exactly as intro-capture's refreshes do,
# with stars; a key makes it fade and exit 0; closing the window does the same; the farewell
# line, and nothing else, reaches the terminal.
source "$(dirname "$0")/e2e_lib.sh"
[ -n "${X_SEND:-}" ] || skip "x-send was not built (no Xlib)"
start_xvfb
title="KyRN '96 Loader"
cd "$work"

"$INTRO_CAPTURE" --refreshes 300 "$work/capture" >/dev/null 2>&1 || [ $? -eq 124 ] ||
  fail "intro-capture failed"

# A key during the orbit.
SDL_AUDIODRIVER=dummy "$INTRO" --scale 2 >"$work/out" 2>"$work/err" &
intro=$!
"$X_SEND" "$title" wait || fail "no window appeared"
# Past frame 161, the orbit, where the whole logo always shows: 2.3 s at the display's pace, but
# the intro has no clock of its own, and a sanitizer build on a busy machine falls behind it (at
# 3.5 s one showed stars and no logo: the first frames of the zoom-in or the last of the zoom-out).
sleep 6
"$X_SEND" "$title" key F5 ctrl
eventually 10 test -f kyrn-intro-0001.png || fail "Ctrl+F5 saved no screenshot"
"$E2E_CHECK" shot kyrn-intro-0001.png "$work/capture" || fail "the screenshot is not the intro's"
"$X_SEND" "$title" key space
wait_for "$intro" 10
[ "$waited_code" -eq 0 ] || fail "exit code $waited_code after a key"
[ "$(cat "$work/out")" = "$farewell" ] || fail "standard output: $(cat "$work/out")"
[ "$(cat "$work/err")" = "kyrn-intro: Ctrl+F5: saved the picture as kyrn-intro-0001.png" ] ||
  fail "standard error: $(cat "$work/err")"

# Closing the window counts as a key.
SDL_AUDIODRIVER=dummy "$INTRO" >"$work/out" 2>"$work/err" &
intro=$!
"$X_SEND" "$title" wait || fail "no window appeared"
sleep 1
"$X_SEND" "$title" close
wait_for "$intro" 10
[ "$waited_code" -eq 0 ] || fail "exit code $waited_code after closing the window"
[ "$(cat "$work/out")" = "$farewell" ] || fail "standard output: $(cat "$work/out")"
[ ! -s "$work/err" ] || fail "standard error: $(cat "$work/err")"

# No audio device: the intro plays on silently and says so in one line.
SDL_AUDIODRIVER=no-such-driver "$INTRO" >"$work/out" 2>"$work/err" &
intro=$!
"$X_SEND" "$title" wait || fail "no window appeared without an audio device"
sleep 1
"$X_SEND" "$title" key space
wait_for "$intro" 10
[ "$waited_code" -eq 0 ] || fail "exit code $waited_code without an audio device"
[ "$(cat "$work/out")" = "$farewell" ] || fail "standard output: $(cat "$work/out")"
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -q '^kyrn-intro: no audio device' "$work/err" ||
  fail "without an audio device, standard error: $(cat "$work/err")"
echo "window: screenshot, key, close and no audio device all as expected"
