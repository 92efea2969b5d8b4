# The window's recorder as a user runs it: the intro in a real window under Xvfb with SDL's dummy
# audio; Ctrl+Shift+F5 (an X server keeps Ctrl+Alt+F5 for console 5) starts a recording and
# again stops it. The file holds every refresh of that span exactly once (frame times one refresh
# apart, 14 or 15 ms as Matroska keeps them), FFV1 and FLAC at the chip's rate, sound as long as
# the pictures; one line on standard error at the start and one at the stop, with the name.
source "$(dirname "$0")/../intro/e2e_lib.sh"
command -v xdotool >/dev/null || skip "no xdotool"
command -v ffprobe >/dev/null || skip "no ffprobe"
start_xvfb
title="KyRN '96 Loader"
cd "$work"

key() {  # key KEYS: to the intro's window, as the keyboard sends them (XTEST)
  local window
  window=$(xdotool search --name "^$title\$" | head -1)
  [ -n "$window" ] || fail "no window to send $1 to"
  xdotool windowfocus --sync "$window" key "$1"
}

SDL_AUDIODRIVER=dummy "$INTRO" >"$work/out" 2>"$work/err" &
intro=$!
for _ in $(seq 200); do
  xdotool search --name "^$title\$" >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 1
key ctrl+shift+F5
sleep 2
key ctrl+shift+F5
sleep 1
key space
wait_for "$intro" 15
[ "$waited_code" -eq 0 ] || fail "exit code $waited_code"

file=kyrn-intro-0001.mkv
[ -f "$file" ] || fail "no $file; standard error: $(cat "$work/err")"
expected="kyrn-intro: recording to $file
kyrn-intro: recorded $file"
[ "$(cat "$work/err")" = "$expected" ] || fail "standard error: $(cat "$work/err")"

probe() { ffprobe -v error -select_streams "$1" -show_entries "$2" -of csv=p=0 "$file"; }
[ "$(probe v:0 stream=codec_name,width,height)" = "ffv1,320,200" ] || fail "video: $(probe v:0 stream=codec_name,width,height)"
[ "$(probe a:0 stream=codec_name,sample_rate)" = "flac,49716" ] || fail "audio: $(probe a:0 stream=codec_name,sample_rate)"

# Every refresh once: the frames' times step by one refresh (14.268 ms, kept in whole ms).
probe v:0 packet=pts | sort -n >"$work/pts"
frames=$(wc -l <"$work/pts")
[ "$frames" -ge 70 ] || fail "only $frames frames in about 2 s"
awk 'NR > 1 { step = $1 - last; if (step < 14 || step > 15) { print "a step of " step " ms after " last; bad = 1 } }
     { last = $1 } END { exit bad }' "$work/pts" || fail "a refresh missing or doubled"
video=$(probe v:0 stream=duration)
[ "$video" = "N/A" ] && video=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$file")
samples=$(ffmpeg -v error -i "$file" -map 0:a -f s16le - | wc -c)
awk -v s="$samples" -v f="$frames" 'BEGIN {
  sound = s / 2 / 49716; pictures = f * 359200 / 25175000
  if (sound < pictures - 0.03 || sound > pictures + 0.03) { print "sound " sound " s, pictures " pictures " s"; exit 1 }
}' || fail "the sound does not last as long as the pictures"
echo "recorded $frames refreshes"
