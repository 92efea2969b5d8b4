# The embedded tune plays through the intro's real start-up: the built executable, run in a
# terminal (tmux) with SDL's disk audio driver, sends music to the audio device; the same
# executable cut back to its bare program image runs just the same, in silence.
source "$(dirname "$0")/e2e_lib.sh"
command -v tmux >/dev/null || skip "no tmux"
socket="kyrn-e2e-music-$$"
cleanup_steps+=("tmux -L $socket kill-server 2>/dev/null")

bare="$work/bare-intro"
cp "$INTRO" "$bare"
# The image ends where the tune begins: the file's size minus the tune and the 129-byte trailer.
image_size=$(( $(stat -c %s "$INTRO") - $(stat -c %s "$TUNE") - 129 ))
truncate -s "$image_size" "$bare"

play() {  # play SESSION EXECUTABLE AUDIOFILE: four seconds, then a key
  tmux -L "$socket" new-session -d -s "$1" -x 80 -y 30 \
    "env -u DISPLAY SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='$3' '$2'; echo \$? >'$work/$1.code'; sleep 60"
  sleep 4
  tmux -L "$socket" send-keys -t "$1" q
  for _ in $(seq 100); do
    [ -s "$work/$1.code" ] && break
    sleep 0.1
  done
  [ "$(cat "$work/$1.code" 2>/dev/null)" = 0 ] ||
    fail "$2 did not end with exit code 0: $(cat "$work/$1.code" 2>/dev/null)"
  tmux -L "$socket" capture-pane -t "$1" -p | grep -qxF "$farewell" || fail "$2 showed no farewell line"
}

play tune "$INTRO" "$work/tune.raw"
"$E2E_CHECK" sound "$work/tune.raw" || fail "no music from the embedded tune"
play bare "$bare" "$work/bare.raw"
"$E2E_CHECK" silence "$work/bare.raw" || fail "the bare image was not silent"
echo "music: the embedded tune plays; the bare image is silent"
