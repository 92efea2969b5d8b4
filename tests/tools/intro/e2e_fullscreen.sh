# Fullscreen on an X server without a window manager (a bare Xvfb of 1280 x 1024), from F11 and
# from --fullscreen: the window really covers the screen, and the 4:3 picture in it is the
# largest that fits, centred, with black bands above and below, and whole: stars reach the four
# edges of its area, none of it is cut off. F11 again gives back the window of before, filled by
# the picture. All of it on a server that shares memory with the intro (the window draws there
# itself), then on one without (SDL's window surface).
source "$(dirname "$0")/e2e_lib.sh"
[ -n "${X_SEND:-}" ] || skip "x-send was not built (no Xlib)"
command -v xdotool >/dev/null || skip "no xdotool"
command -v xwininfo >/dev/null || skip "no xwininfo"
command -v ffmpeg >/dev/null || skip "no ffmpeg"
title="KyRN '96 Loader"
cd "$work"

window_id() { xdotool search --name "^$title\$" | head -1; }
# geometry: the intro window's place and size as the X server has it, "X,Y WxH".
geometry() {
  xwininfo -id "$(window_id)" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x "," y " " w "x" h }'
}
key() { xdotool windowfocus --sync "$(window_id)" key "$1"; }
# brightest W H X Y: the brightest grey level in that part of the last screen grab.
brightest() {
  ffmpeg -v error -i "$work/screen.ppm" \
    -vf "crop=$1:$2:$3:$4,format=gray,signalstats,metadata=print:key=lavfi.signalstats.YMAX:file=-" \
    -f null - | awk -F= '/YMAX/ { print $2 }'
}
# picture_problem X Y W H: grabs the screen and prints what is wrong with the picture in that
# rectangle, if anything (status 1): it must be whole, black around it, stars in a band along each
# of its four edges.
picture_problem() {
  local x=$1 y=$2 w=$3 h=$4
  "$X_SEND" "$title" grab "$work/screen.ppm" || { echo "no screen grab"; return 1; }
  local bw=$((w / 8)) bh=$((h / 8))
  for band in "$w $bh $x $y top" "$w $bh $x $((y + h - bh)) bottom" "$bw $h $x $y left" \
    "$bw $h $((x + w - bw)) $y right"; do
    set -- $band
    [ "$(brightest "$1" "$2" "$3" "$4")" -gt 40 ] || { echo "no stars along the picture's $5 edge"; return 1; }
  done
  if [ "$y" -gt 0 ]; then
    [ "$(brightest "$w" "$y" "$x" 0)" -eq 0 ] || { echo "the band above the picture is not black"; return 1; }
    [ "$(brightest "$w" "$y" "$x" $((y + h)))" -eq 0 ] || { echo "the band below the picture is not black"; return 1; }
  fi
}
# picture_in X Y W H WHAT: the screen shows the picture so within 5 s (a redraw on a busy machine
# may come late).
picture_in() {
  local problem
  for _ in $(seq 10); do
    problem=$(picture_problem "$1" "$2" "$3" "$4") && return 0
    sleep 0.5
  done
  fail "$5: $problem"
}
geometry_is() { [ "$(geometry)" = "$1" ]; }
start_intro() {
  SDL_AUDIODRIVER=dummy "$INTRO" "$@" >"$work/out" 2>"$work/err" &
  intro=$!
  # The same window found twice in a row: SDL may put a new window in place of its first one
  # while it chooses how to draw, and a search between the two finds none.
  local id="" found=""
  for _ in $(seq 200); do
    id=$(window_id 2>/dev/null || true)
    [ -n "$id" ] && [ "$id" = "$found" ] && break
    found=$id
    sleep 0.1
  done
  [ -n "$id" ] && [ "$id" = "$found" ] ||
    fail "no window appeared$(kill -0 "$intro" 2>/dev/null || echo ' (the intro ended)'): $(cat "$work/err")"
  sleep 1.5  # the stars are out
}
end_intro() {
  key space
  wait_for "$intro" 10
  [ "$waited_code" -eq 0 ] || fail "exit code $waited_code"
  [ ! -s "$work/err" ] || fail "standard error: $(cat "$work/err")"
}

# every_case SERVER: F11 and back, and --fullscreen, on the X server of DISPLAY.
every_case() {
  local server=$1
  # F11 and back, at scale 3 (960 x 720, centred on the screen).
  start_intro
  before=$(geometry)
  [ "$before" = "160,152 960x720" ] || fail "$server: the window starts at $before"
  picture_in 160 152 960 720 "$server, in a window"
  key F11
  eventually 10 geometry_is "0,0 1280x1024" ||
    fail "$server: fullscreen from F11 gives a window at $(geometry)"
  picture_in 0 32 1280 960 "$server, fullscreen from F11"
  key F11
  eventually 10 geometry_is "$before" ||
    fail "$server: F11 again gives a window at $(geometry), not $before"
  picture_in 160 152 960 720 "$server, back in a window"
  end_intro

  # --fullscreen from the start.
  start_intro --fullscreen
  eventually 10 geometry_is "0,0 1280x1024" || fail "$server: --fullscreen gives a window at $(geometry)"
  picture_in 0 32 1280 960 "$server, --fullscreen"
  end_intro
}

start_xvfb 1280x1024
every_case "shared memory"
start_xvfb 1280x1024 -extension MIT-SHM
every_case "no shared memory"
echo "fullscreen: the window covers the screen and the picture fits it, centred and whole, with and without shared memory"
