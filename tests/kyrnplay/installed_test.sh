#!/usr/bin/env bash
# libkyrnplay as a user gets it: installed into a prefix of its own by `cmake --install`; the
# shared library's SONAME and its exports (kyrnplay_ symbols alone); examples/render_wav.c built
# out of tree with `pkg-config --cflags --libs kyrnplay` (and against the static library), its WAV
# the same file as tuneplay's; examples/play.py printing the position through ctypes.
# Usage: installed_test.sh BUILD_DIR SOURCE_ROOT TUNEPLAY
set -euo pipefail
build=$1 root=$2 tuneplay=$3
tune=$root/assets/tune.rad
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kyrnplay_installed.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" --component kyrnplay >/dev/null
pc=$(find "$prefix" -name kyrnplay.pc)
[ -n "$pc" ] || fail "no kyrnplay.pc installed"
libdir=$(dirname "$(dirname "$pc")")
[ -f "$prefix/include/kyrnplay.h" ] || fail "no kyrnplay.h installed"
[ -f "$libdir/libkyrnplay.a" ] || fail "no libkyrnplay.a installed"
[ -f "$prefix/share/doc/libkyrnplay-dev/examples/render_wav.c" ] || fail "no examples installed"
[ -f "$prefix/share/man/man3/kyrnplay.3" ] || fail "no kyrnplay(3) installed"

# A sanitizer build's library needs its runtime loaded first, which a plain program and Python
# do not do: such a build is not what a user installs.
if readelf -d "$libdir/libkyrnplay.so" | grep -q 'NEEDED.*lib[atu]san'; then
  echo "kyrnplay: a sanitizer build; the installed library is checked in the Release build"
  exit 77
fi
soname=$(readelf -d "$libdir/libkyrnplay.so" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
[ "$soname" = libkyrnplay.so.1 ] || fail "SONAME is '$soname'"
others=$(nm -D --defined-only "$libdir/libkyrnplay.so.1" | awk '$3 !~ /^kyrnplay_/ && $2 != "A"')
[ -z "$others" ] || fail "symbols beside kyrnplay_ exported: $others"

export PKG_CONFIG_PATH=$libdir/pkgconfig
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -pedantic -Werror "$root/examples/render_wav.c" \
  $(pkg-config --cflags --libs kyrnplay) -o "$scratch/render_wav"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -pedantic -Werror "$root/examples/render_wav.c" \
  $(pkg-config --cflags kyrnplay) "$libdir/libkyrnplay.a" \
  $(pkg-config --libs-only-other --static kyrnplay | sed 's/-lkyrnplay//') -lstdc++ -lm \
  -o "$scratch/render_wav_static"
LD_LIBRARY_PATH=$libdir "$scratch/render_wav" "$tune" "$scratch/ours.wav"
"$scratch/render_wav_static" "$tune" "$scratch/static.wav"
"$tuneplay" --loops 1 --wav "$scratch/tuneplay.wav" "$tune"
cmp "$scratch/ours.wav" "$scratch/tuneplay.wav" || fail "render_wav's WAV is not tuneplay's"
cmp "$scratch/static.wav" "$scratch/tuneplay.wav" || fail "the static build's WAV differs"

set +e
LD_LIBRARY_PATH=$libdir "$scratch/render_wav" "$scratch/missing.rad" "$scratch/x.wav" \
  2>"$scratch/err.txt"
code=$?
set -e
[ "$code" = 1 ] || fail "render_wav of a missing file exits $code"
grep -q "the file cannot be opened (5)" "$scratch/err.txt" || fail "$(cat "$scratch/err.txt")"

python3 "$root/examples/play.py" "$tune" 2 "$libdir/libkyrnplay.so.1" >"$scratch/play.txt"
cat "$scratch/play.txt"
grep -q "KyRN '96" "$scratch/play.txt" || fail "play.py does not show the description"
[ "$(grep -c ' s  order ' "$scratch/play.txt")" = 2 ] || fail "play.py printed no positions"
grep -q '^  2.00 s' "$scratch/play.txt" || fail "play.py's position after 2 s"
echo "kyrnplay: installed, built against and run"
