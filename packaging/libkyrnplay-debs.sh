#!/usr/bin/env bash
# Builds the Debian packages of libkyrnplay beside kyrn-intro's: libkyrnplay1 (the shared library,
# its SONAME's package) and libkyrnplay-dev (the header, the .so link, the static library,
# kyrnplay.pc, kyrnplay(3), the examples), from what `cmake --install --component kyrnplay` puts
# in place. Dependencies come from dpkg-shlibdeps, as cpack finds kyrn-intro's.
# Usage: packaging/libkyrnplay-debs.sh BUILD_DIR OUT_DIR   (prints the two packages' paths)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=packaging/deb-common.sh
source "$root/packaging/deb-common.sh"
deb_setup libkyrnplay-debs.sh "$@"

version=$(deb_library_version)
multiarch=$deb_multiarch
changelog=$root/packaging/libkyrnplay-changelog.in

stage=$work/stage
cmake --install "$build" --prefix "$stage" --component kyrnplay >/dev/null
so=$(cd "$stage" && find . -name 'libkyrnplay.so.*.*.*' | head -n 1)
so_name=$(basename "$so")
libdir=usr/lib/$multiarch

# The shared library.
lib=$work/libkyrnplay1
mkdir -p "$lib/$libdir" "$lib/DEBIAN"
install -m 0644 "$stage/$so" "$lib/$libdir/$so_name"
deb_strip "$lib/$libdir/$so_name"
ln -s "$so_name" "$lib/$libdir/libkyrnplay.so.1"
deb_docs "$work" libkyrnplay1 "$changelog" "$version"
echo "libkyrnplay 1 libkyrnplay1 (>= $version)" >"$lib/DEBIAN/shlibs"
echo "activate-noawait ldconfig" >"$lib/DEBIAN/triggers"

# Its dependencies, from the libraries it links.
depends=$(deb_depends "$work" "" "$lib/$libdir/$so_name")
deb_control "$work" libkyrnplay1 libkyrnplay "$version" libs "$depends" "" \
  "play RAD 1.0 tunes exactly, as the KyRN '96 intro's player" \
  "libkyrnplay runs the KyRN '96 intro's RAD 1.0 music player on an emulated PC" \
  "with a virtual clock and renders its OPL2 chip (a YM3812 model) on demand: one" \
  "opaque object per tune, 16-bit or float PCM at the caller's rate, seeks, loops" \
  "and fades, the position and the chip's register writes." \
  "." \
  "This package holds the shared library."

# The development files.
dev=$work/libkyrnplay-dev
mkdir -p "$dev/usr/include" "$dev/$libdir/pkgconfig" "$dev/usr/share/man/man3" "$dev/DEBIAN"
install -m 0644 "$stage/include/kyrnplay.h" "$dev/usr/include/kyrnplay.h"
ln -s libkyrnplay.so.1 "$dev/$libdir/libkyrnplay.so"
install -m 0644 "$(find "$stage" -name libkyrnplay.a)" "$dev/$libdir/libkyrnplay.a"
strip --strip-debug "$dev/$libdir/libkyrnplay.a"
sed -e "s|^prefix=.*|prefix=/usr|" -e "s|^libdir=.*|libdir=\${prefix}/lib/$multiarch|" \
  "$(find "$stage" -name kyrnplay.pc)" >"$dev/$libdir/pkgconfig/kyrnplay.pc"
chmod 0644 "$dev/$libdir/pkgconfig/kyrnplay.pc"
gzip -9n -c "$stage/share/man/man3/kyrnplay.3" >"$dev/usr/share/man/man3/kyrnplay.3.gz"
deb_docs "$work" libkyrnplay-dev "$changelog" "$version"
mkdir -p "$dev/usr/share/doc/libkyrnplay-dev/examples"
install -m 0644 "$root/examples/render_wav.c" "$root/examples/play.py" \
  "$dev/usr/share/doc/libkyrnplay-dev/examples/"
deb_control "$work" libkyrnplay-dev libkyrnplay "$version" libdevel "libkyrnplay1 (= $version)" "" \
  "play RAD 1.0 tunes exactly, as the KyRN '96 intro's player (development files)" \
  "libkyrnplay runs the KyRN '96 intro's RAD 1.0 music player on an emulated PC" \
  "with a virtual clock and renders its OPL2 chip (a YM3812 model) on demand." \
  "." \
  "This package holds the header kyrnplay.h, the static library, the pkg-config" \
  "file, the manual page kyrnplay(3) and two examples: render_wav.c and play.py."

for package in libkyrnplay1 libkyrnplay-dev; do
  deb_build "$work" "$package" "$out/${package}_${version}_${deb_arch}.deb"
done
