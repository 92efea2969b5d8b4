#!/usr/bin/env bash
# The GStreamer plugin's Debian package (packaging/gstreamer-kyrnplay-deb.sh): lintian without
# errors or warnings, its dependencies (libkyrnplay1 among them) and the Gstreamer-* fields that
# codec installers search, the files it holds, and the plugin run from the unpacked package with
# libkyrnplay1's: GStreamer finds the element and the typefinder, gst-discoverer-1.0 the type and
# gst-launch-1.0 writes tuneplay --loops 1's samples up to the fade.
# Usage: check_gst_package.sh SOURCE_ROOT BUILD_DIR TUNEPLAY
set -euo pipefail
root=$1 build=$2 tuneplay=$3
for tool in lintian gst-inspect-1.0 gst-launch-1.0 gst-discoverer-1.0 sox; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/deps.sh test)"; exit 77; }
done
if readelf -d "$build/kyrnplay/libkyrnplay.so.1" | grep -q 'NEEDED.*lib[atu]san'; then
  echo "a sanitizer build: the packages are checked in the Release build"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/gst-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

deb=$(bash "$root/packaging/gstreamer-kyrnplay-deb.sh" "$build" "$work/out")
mapfile -t library_debs < <(bash "$root/packaging/libkyrnplay-debs.sh" "$build" "$work/out")
echo "-- lintian $(basename "$deb")"
lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' |
  tee "$work/lintian.txt" || true
! grep -qE '^(E|W): ' "$work/lintian.txt" || fail "lintian reports errors or warnings"

depends=$(dpkg-deb -f "$deb" Depends)
echo "-- Depends: $depends"
for library in libkyrnplay1 libgstreamer1.0-0 libgstreamer-plugins-base1.0-0 libglib2.0-0 libc6; do
  [[ $depends == *"$library "* ]] || fail "Depends lacks $library"
done
[ "$(dpkg-deb -f "$deb" Gstreamer-Elements)" = kyrnplaydec ] || fail "no Gstreamer-Elements"
[ "$(dpkg-deb -f "$deb" Gstreamer-Decoders)" = audio/x-rad ] || fail "no Gstreamer-Decoders"

dpkg-deb -c "$deb" | awk '{print $6}' >"$work/files.txt"
for path in '/gstreamer-1.0/libgstkyrnplay.so' '/usr/share/mime/packages/kyrnplay-rad.xml' \
  '/usr/share/doc/gstreamer1.0-kyrnplay/copyright' '/usr/share/doc/gstreamer1.0-kyrnplay/changelog.gz'; do
  grep -q -- "$path\$" "$work/files.txt" || fail "the package lacks $path"
done

unpacked=$work/root
for package in "$deb" "${library_debs[0]}"; do dpkg-deb -x "$package" "$unpacked"; done
plugin=$(find "$unpacked" -name libgstkyrnplay.so)
! readelf -d "$plugin" | grep -qE 'RPATH|RUNPATH' || fail "the packaged plugin has a run path"
cmp -s "$unpacked/usr/share/mime/packages/kyrnplay-rad.xml" "$root/gst/kyrnplay-rad.xml" ||
  fail "the packaged MIME entry is not gst/kyrnplay-rad.xml"

# GStreamer as a clean install finds the plugin: from the unpacked package, libkyrnplay.so.1 too.
export GST_PLUGIN_PATH=$(dirname "$plugin") GST_REGISTRY=$work/registry.bin HOME=$work
export LD_LIBRARY_PATH=$(dirname "$(find "$unpacked" -name 'libkyrnplay.so.1')")
export XDG_CACHE_HOME=$work/cache
gst-inspect-1.0 kyrnplay >"$work/plugin.txt"
grep -q 'kyrnplaydec: RAD 1.0 tune decoder' "$work/plugin.txt" || fail "no kyrnplaydec"
grep -q 'audio/x-rad: rad' "$work/plugin.txt" || fail "no audio/x-rad typefinder"
tune=$root/assets/tune.rad
gst-discoverer-1.0 "$tune" >"$work/discover.txt"
grep -q 'audio/x-rad' "$work/discover.txt" || fail "gst-discoverer-1.0 finds no audio/x-rad"
gst-launch-1.0 -q filesrc location="$tune" ! decodebin ! audioconvert ! wavenc ! \
  filesink location="$work/gst.wav" || fail "gst-launch-1.0"
"$tuneplay" --loops 1 --wav "$work/tuneplay.wav" "$tune"
sox "$work/gst.wav" -t raw "$work/gst.raw"
sox "$work/tuneplay.wav" -t raw "$work/tuneplay.raw"
cmp -s -n "$(stat -c %s "$work/gst.raw")" "$work/gst.raw" "$work/tuneplay.raw" ||
  fail "the packaged plugin's samples are not tuneplay's"
echo "package: $(basename "$deb") passes"
