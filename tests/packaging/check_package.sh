#!/usr/bin/env bash
# The Debian package: cpack -G DEB from a build folder, lintian without errors, dependencies
# found by shlibdeps, the files a user expects, and each program answering --version from the
# unpacked package. Prints lintian's output and the package's file list.
#   tests/packaging/check_package.sh BUILD_DIR
set -euo pipefail
build_dir=$(cd "${1:?usage: check_package.sh BUILD_DIR}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kyrn-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
programs=$(cat "$build_dir/packaging/programs.txt")

(cd "$build_dir" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB"; }
deb=$(ls "$work/out"/kyrn-intro_"$version"_*.deb)

echo "-- lintian $(basename "$deb")"
lintian --tag-display-limit 0 --show-overrides "$deb" >"$work/lintian.txt" 2>&1 || true
cat "$work/lintian.txt"
! grep -q '^E: ' "$work/lintian.txt" || fail "lintian reports errors"

depends=$(dpkg-deb -f "$deb" Depends)
echo "-- Depends: $depends"
for library in libc6 libsdl2 libpng16 libstdc++6; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library"
done
# Resampling is our own (playback/polyphase_resampler.h): no converter library comes along.
[[ $depends != *libsamplerate* ]] || fail "Depends names libsamplerate"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"

echo "-- files"
dpkg-deb -c "$deb" | awk '{print $1, $6}' | tee "$work/files.txt"
for path in usr/share/doc/kyrn-intro/copyright usr/share/doc/kyrn-intro/changelog.gz \
  usr/share/applications/kyrn-intro.desktop usr/share/icons/hicolor/48x48/apps/kyrn-intro.png \
  usr/share/icons/hicolor/128x128/apps/kyrn-intro.png \
  usr/share/icons/hicolor/256x256/apps/kyrn-intro.png; do
  grep -q " \./$path\$" "$work/files.txt" || fail "the package lacks /$path"
done
zcat -f <(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/kyrn-intro/changelog.gz) |
  head -n 1 | grep -q "^kyrn-intro ($version) " || fail "the changelog's first entry is not $version"

root=$work/root
dpkg-deb -x "$deb" "$root"
cmp -s "$root/usr/bin/kyrn-intro" "$(sed -n 's/^intro=//p' "$build_dir/packaging/built.txt")" ||
  fail "the packaged intro differs from the built file"
for program in $programs; do
  grep -q " \./usr/bin/$program\$" "$work/files.txt" || fail "the package lacks /usr/bin/$program"
  grep -q " \./usr/share/man/man1/$program.1.gz\$" "$work/files.txt" ||
    fail "the package lacks the manual page of $program"
  line=$("$root/usr/bin/$program" --version | head -n 1) || fail "$program --version failed"
  [ "$line" = "$program (KyRN '96 intro) $version" ] || fail "$program --version: '$line'"
done
echo "package: $(basename "$deb") passes"
