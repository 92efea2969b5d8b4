#!/usr/bin/env bash
# kyrnplaydec through GStreamer's own tools, as a desktop's players reach it: gst-inspect-1.0
# lists the element, its properties and the typefinder; gst-discoverer-1.0 finds the type, the
# duration of one pass and the title; gst-launch-1.0 with decodebin and wavenc writes the samples
# of tuneplay --loops N (up to the fade without `fade`, all of them with it; with chip-rate off,
# those of tuneplay --rate 48000); a text file named
# x.rad and a cut tune are refused with an error, the cut one in tuneplay's words; gst-play-1.0
# plays to the end with fakesink; the MIME entry names a tune's type by its magic.
# Usage: gst_tools_test.sh PLUGIN_DIR TUNEPLAY MIME_XML TUNE...
set -euo pipefail
plugin_dir=$1 tuneplay=$2 mime_xml=$3
shift 3
for tool in gst-inspect-1.0 gst-discoverer-1.0 gst-launch-1.0 gst-play-1.0 sox gio \
  update-mime-database; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/deps.sh test)"; exit 77; }
done
if readelf -d "$plugin_dir/libgstkyrnplay.so" | grep -q 'NEEDED.*lib[atu]san'; then
  echo "a sanitizer build: GStreamer's tools cannot load its plugin; checked in the Release build"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/gst-tools.XXXXXX")
trap 'rm -rf "$work"' EXIT
# This build's plugin, and nothing written outside the scratch folder (the registry above all).
export GST_PLUGIN_PATH=$plugin_dir GST_REGISTRY=$work/registry.bin HOME=$work
export XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
frames() { soxi -s "$1"; }
raw() { sox "$1" -t raw "$2"; }  # a WAV's samples alone
chip_rate=49716

echo "-- gst-inspect-1.0"
gst-inspect-1.0 kyrnplaydec >"$work/inspect.txt"
for expected in 'Klass +Codec/Decoder/Audio' 'audio/x-rad' 'format: \{ \(string\)S16LE, \(string\)F32LE \}' \
  '^  repeat +:' '^  fade +:' '^  chip-rate +:'; do
  grep -qE "$expected" "$work/inspect.txt" || fail "gst-inspect-1.0 kyrnplaydec lacks /$expected/"
done
gst-inspect-1.0 kyrnplay >"$work/plugin.txt"
grep -qE '^  audio/x-rad: rad$' "$work/plugin.txt" || fail "no audio/x-rad typefinder"

for tune in "$@"; do
  name=$(basename "$tune" .rad)
  echo "-- $name: gst-launch-1.0 filesrc ! decodebin ! audioconvert ! wavenc"
  # properties of the decoder inside decodebin | tuneplay's options | the whole file or its start
  while IFS='|' read -r properties options part; do
    out=$work/$name-gst.wav
    # shellcheck disable=SC2086
    gst-launch-1.0 -q filesrc location="$tune" ! decodebin $properties ! audioconvert ! \
      wavenc ! filesink location="$out" || fail "$name: gst-launch-1.0 with '$properties'"
    # shellcheck disable=SC2086
    "$tuneplay" $options --wav "$work/$name-tuneplay.wav" "$tune"
    raw "$out" "$work/gst.raw"
    raw "$work/$name-tuneplay.wav" "$work/tuneplay.raw"
    [ "$(soxi -r "$out")" = "$(soxi -r "$work/$name-tuneplay.wav")" ] || fail "$name: another rate"
    gst_bytes=$(stat -c %s "$work/gst.raw") tuneplay_bytes=$(stat -c %s "$work/tuneplay.raw")
    if [ "$part" = whole ]; then
      cmp -s "$work/gst.raw" "$work/tuneplay.raw" ||
        fail "$name with '$properties': not tuneplay $options's samples"
    else
      cmp -s -n "$gst_bytes" "$work/gst.raw" "$work/tuneplay.raw" ||
        fail "$name with '$properties': not the start of tuneplay $options's samples"
      # what is left out is the fade, about 2 s
      fade=$(((tuneplay_bytes - gst_bytes) / 2))
      [ "$fade" -gt $((chip_rate * 18 / 10)) ] && [ "$fade" -lt $((chip_rate * 22 / 10)) ] ||
        fail "$name with '$properties': $fade samples short of tuneplay's, not its fade"
      [ "$options" = "--loops 1" ] && one_pass=$(frames "$out")
    fi
    echo "$name with '${properties:-no properties}': $((gst_bytes / 2)) samples, as tuneplay $options"
  done <<'EOF'
|--loops 1|start
kyrnplaydec0::fade=true|--loops 1|whole
kyrnplaydec0::repeat=1|--loops 2|start
kyrnplaydec0::repeat=1 kyrnplaydec0::fade=true|--loops 2|whole
kyrnplaydec0::fade=true kyrnplaydec0::chip-rate=false|--loops 1 --rate 48000|whole
EOF

  echo "-- $name: gst-discoverer-1.0"
  gst-discoverer-1.0 -v "$tune" >"$work/discover.txt" || fail "$name: gst-discoverer-1.0"
  grep -q 'audio/x-rad' "$work/discover.txt" || fail "$name: the type is not audio/x-rad"
  title=$("$tuneplay" --info "$tune" | sed -n '/^description:/{n;s/^  //;p;}')
  grep -qF "title: $title" "$work/discover.txt" || fail "$name: the title is not '$title'"
  duration=$(sed -n 's/^  Duration: \([0-9]*\):\([0-9]*\):\([0-9]*\)\.\([0-9]*\)$/\1 \2 \3 \4/p' \
    "$work/discover.txt")
  read -r hours minutes seconds nanoseconds <<<"$duration"
  ns=$(((10#$hours * 3600 + 10#$minutes * 60 + 10#$seconds) * 1000000000 + 10#$nanoseconds))
  pass_ns=$((one_pass * 1000000000 / chip_rate))
  sample_ns=$((1000000000 / chip_rate))
  [ $((ns - pass_ns)) -le $sample_ns ] && [ $((pass_ns - ns)) -le $sample_ns ] ||
    fail "$name: gst-discoverer-1.0's duration $ns ns is not one pass, $pass_ns ns"
  echo "$name: audio/x-rad, $ns ns, '$title'"

  echo "-- $name: gst-play-1.0 --audiosink=fakesink"
  gst-play-1.0 --no-interactive --audiosink=fakesink "$tune" >"$work/play.txt" 2>&1 ||
    fail "$name: gst-play-1.0"
  grep -q 'Reached end of play list' "$work/play.txt" || fail "$name: gst-play-1.0 did not end"
done

echo "-- refused files"
printf 'A text file, not a tune.\n' >"$work/x.rad"
head -c 300 "$1" >"$work/cut.rad"
! gst-launch-1.0 -q filesrc location="$work/x.rad" ! decodebin ! fakesink >"$work/x.txt" 2>&1 ||
  fail "a text file named x.rad played"
grep -q '^ERROR: ' "$work/x.txt" || fail "x.rad: no error message"
gst-discoverer-1.0 "$work/x.rad" >"$work/x-discover.txt" 2>&1 || true
grep -q 'An error was encountered' "$work/x-discover.txt" &&
  ! grep -q 'audio/x-rad' "$work/x-discover.txt" || fail "x.rad: gst-discoverer-1.0 found a type"
for file in x.rad cut.rad; do
  # tuneplay's words for the same file: "tuneplay: PATH: REASON (result N)"
  reason=$("$tuneplay" --offline "$work/$file" 2>&1 | sed "s|^tuneplay: $work/$file: ||") || true
  pipeline=(filesrc location="$work/$file" ! kyrnplaydec ! fakesink)
  [ "$file" = cut.rad ] && pipeline=(filesrc location="$work/$file" ! decodebin ! fakesink)
  ! gst-launch-1.0 -q "${pipeline[@]}" >"$work/refused.txt" 2>&1 || fail "$file played"
  grep -qF "kyrnplaydec0: $reason" "$work/refused.txt" ||
    fail "$file: not refused as tuneplay says, '$reason': $(head -n 1 "$work/refused.txt")"
  echo "$file: $reason"
done

echo "-- the MIME entry"
mkdir -p "$work/share/mime/packages"
cp "$mime_xml" "$work/share/mime/packages/"
export XDG_DATA_DIRS=$work/share:/usr/share
update-mime-database "$work/share/mime" 2>"$work/mime.txt"
[ ! -s "$work/mime.txt" ] || fail "update-mime-database: $(cat "$work/mime.txt")"
type_of() { gio info -a standard::content-type "$1" | sed -n 's/^  standard::content-type: //p'; }
cp "$1" "$work/tune.bin"  # no name to go by: the magic alone
printf 'RAD by REALiTY!!\x21' | cat - <(tail -c +18 "$1") >"$work/v21.bin"
[ "$(type_of "$work/tune.bin")" = audio/x-rad ] || fail "a tune is not audio/x-rad by its magic"
[ "$(type_of "$1")" = audio/x-rad ] || fail "*.rad is not audio/x-rad"
[ "$(type_of "$work/v21.bin")" != audio/x-rad ] || fail "another version of RAD is audio/x-rad"
echo "gst tools: pass"
