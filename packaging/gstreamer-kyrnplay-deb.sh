#!/usr/bin/env bash
# Builds the Debian package of the GStreamer plugin, gstreamer1.0-kyrnplay: libgstkyrnplay.so
# where GStreamer looks for plugins and the audio/x-rad MIME entry (shared-mime-info's trigger
# takes it in on install), from what `cmake --install --component gstreamer` puts in place. Its
# dependencies come from dpkg-shlibdeps, libkyrnplay1 by that package's shlibs line; the
# Gstreamer-* fields, which GStreamer's codec installers search for a missing decoder, come from
# gst-codec-info-1.0 as dh_gstscancodecs finds them.
# Usage: packaging/gstreamer-kyrnplay-deb.sh BUILD_DIR OUT_DIR   (prints the package's path)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=packaging/deb-common.sh
source "$root/packaging/deb-common.sh"
deb_setup gstreamer-kyrnplay-deb.sh "$@"

package=gstreamer1.0-kyrnplay
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
library_version=$(deb_library_version)

stage=$work/stage
cmake --install "$build" --prefix "$stage" --component gstreamer >/dev/null
plugin=$(find "$stage" -name libgstkyrnplay.so | head -n 1)
if [ -z "$plugin" ]; then
  echo "gstreamer-kyrnplay-deb.sh: no plugin in $build (GStreamer's development files missing?)" >&2
  exit 1
fi
plugin_dir=usr/lib/$deb_multiarch/$(basename "$(dirname "$plugin")")  # .../gstreamer-1.0

pkg=$work/$package
mkdir -p "$pkg/$plugin_dir" "$pkg/usr/share/mime/packages"
install -m 0644 "$plugin" "$pkg/$plugin_dir/libgstkyrnplay.so"
deb_strip "$pkg/$plugin_dir/libgstkyrnplay.so"
install -m 0644 "$stage/share/mime/packages/kyrnplay-rad.xml" "$pkg/usr/share/mime/packages/"
deb_docs "$work" "$package" "$root/packaging/gstreamer-kyrnplay-changelog.in" "$version"

# libkyrnplay.so.1 from this build, and the package it comes in.
depends=$(deb_depends "$work" "libkyrnplay 1 libkyrnplay1 (>= $library_version)" \
  -l"$build/kyrnplay" "$pkg/$plugin_dir/libgstkyrnplay.so")

# gstreamer:Version=1.22, gstreamer:Elements=kyrnplaydec, gstreamer:Decoders=audio/x-rad, ...
codec_info=$(find "/usr/lib/$deb_multiarch/gstreamer1.0" -name 'gst-codec-info-*' | head -n 1)
[ -n "$codec_info" ] || { echo "gst-codec-info is missing (libgstreamer1.0-dev)" >&2; exit 1; }
fields=$(GST_REGISTRY=$work/registry.bin GST_PLUGIN_SYSTEM_PATH='' GST_PLUGIN_PATH=$pkg/$plugin_dir \
  LD_LIBRARY_PATH=$build/kyrnplay "$codec_info" "$pkg/$plugin_dir/libgstkyrnplay.so" |
  sed -n 's/^gstreamer:\([A-Za-z]*\)=\(..*\)$/Gstreamer-\1: \2/p' |
  sed 's/^Gstreamer-URISources:/Gstreamer-Uri-Sources:/; s/^Gstreamer-URISinks:/Gstreamer-Uri-Sinks:/')
grep -q '^Gstreamer-Elements: kyrnplaydec$' <<<"$fields" ||
  { echo "gst-codec-info does not see kyrnplaydec: $fields" >&2; exit 1; }

deb_control "$work" "$package" kyrn-intro "$version" sound "$depends" "$fields" \
  "GStreamer plugin for RAD 1.0 tunes, played as the KyRN '96 intro's player" \
  "kyrnplaydec decodes RAD 1.0 tunes (OPL2 FM music) through libkyrnplay, which" \
  "runs the KyRN '96 intro's player on an emulated PC and renders its OPL2 chip" \
  "exactly: raw audio at the chip's own 49,716 Hz or at the rate downstream wants," \
  "exact seeks, the duration and the tune's description as its title. An" \
  "audio/x-rad typefinder and MIME entry let GStreamer's players and the desktop's" \
  "file managers open *.rad files." \
  "." \
  "This package holds the plugin libgstkyrnplay.so."

deb_build "$work" "$package" "$out/${package}_${version}_${deb_arch}.deb"
