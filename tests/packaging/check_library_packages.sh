#!/usr/bin/env bash
# libkyrnplay's Debian packages (packaging/libkyrnplay-debs.sh): lintian without errors or
# warnings, libkyrnplay1's dependencies found by shlibdeps and its shlibs naming the SONAME, the
# files each holds, and render_wav.c built with pkg-config against the unpacked packages, its WAV
# the same file as tuneplay's.
# Usage: check_library_packages.sh SOURCE_ROOT BUILD_DIR TUNEPLAY
set -euo pipefail
root=$1 build=$2 tuneplay=$3
command -v lintian >/dev/null || { echo "lintian is missing"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/libkyrnplay-packages.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

if readelf -d "$build/kyrnplay/libkyrnplay.so.1" | grep -q 'NEEDED.*lib[atu]san'; then
  echo "a sanitizer build: the packages are checked in the Release build"
  exit 77
fi
mapfile -t debs < <(bash "$root/packaging/libkyrnplay-debs.sh" "$build" "$work/out")
[ "${#debs[@]}" = 2 ] || fail "libkyrnplay-debs.sh made ${#debs[@]} packages"
for deb in "${debs[@]}"; do
  echo "-- lintian $(basename "$deb")"
  lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' |
    tee "$work/lintian.txt" || true
  ! grep -qE '^(E|W): ' "$work/lintian.txt" || fail "lintian reports errors or warnings"
done
lib=${debs[0]} dev=${debs[1]}
[[ $(dpkg-deb -f "$lib" Depends) == *libc6* ]] || fail "libkyrnplay1 does not depend on libc6"
[[ $(dpkg-deb -f "$lib" Depends) == *libstdc++6* ]] || fail "libkyrnplay1 lacks libstdc++6"
[ "$(dpkg-deb -f "$dev" Depends)" = "libkyrnplay1 (= $(dpkg-deb -f "$lib" Version))" ] ||
  fail "libkyrnplay-dev does not depend on its libkyrnplay1"
dpkg-deb -I "$lib" shlibs | grep -q '^libkyrnplay 1 libkyrnplay1 ' || fail "no shlibs entry"

unpacked=$work/root
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$unpacked"; done
dpkg-deb -c "$lib" | awk '{print $6}' | grep -q '/libkyrnplay\.so\.1$' || fail "no SONAME link"
! dpkg-deb -c "$lib" | grep -qE 'include/|\.a$|pkgconfig' || fail "libkyrnplay1 holds dev files"
for path in usr/include/kyrnplay.h usr/share/man/man3/kyrnplay.3.gz \
  usr/share/doc/libkyrnplay-dev/examples/render_wav.c usr/share/doc/libkyrnplay-dev/examples/play.py; do
  [ -e "$unpacked/$path" ] || fail "libkyrnplay-dev lacks /$path"
done
pc=$(find "$unpacked" -name kyrnplay.pc)
libdir=$(dirname "$(dirname "$pc")")
[ -e "$libdir/libkyrnplay.a" ] && [ -L "$libdir/libkyrnplay.so" ] || fail "no .a or .so link"

export PKG_CONFIG_PATH=$(dirname "$pc") PKG_CONFIG_SYSROOT_DIR=$unpacked
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -pedantic -Werror "$unpacked/usr/share/doc/libkyrnplay-dev/examples/render_wav.c" \
  $(pkg-config --cflags --libs kyrnplay) -o "$work/render_wav"
LD_LIBRARY_PATH=$libdir "$work/render_wav" "$root/assets/tune.rad" "$work/ours.wav"
"$tuneplay" --loops 1 --wav "$work/tuneplay.wav" "$root/assets/tune.rad"
cmp "$work/ours.wav" "$work/tuneplay.wav" || fail "the packaged library's WAV is not tuneplay's"
echo "packages: $(basename "$lib") and $(basename "$dev") pass"
