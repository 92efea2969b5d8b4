# Shared by the scripts that build Debian packages by hand from a `cmake --install` stage
# (libkyrnplay-debs.sh, gstreamer-kyrnplay-deb.sh); sourced, it defines:
#   deb_maintainer, deb_arch, deb_multiarch
#   deb_setup NAME BUILD_DIR OUT_DIR             sets build and out (absolute, OUT_DIR made) and
#                                                work (a scratch folder removed at exit)
#   deb_library_version                          libkyrnplay's version, from kyrnplay.h
#   deb_strip FILE                               a shared object stripped as Debian ships one
#   deb_docs ROOT PACKAGE CHANGELOG_IN VERSION   the copyright and the changelog in ROOT/PACKAGE
#   deb_depends WORK SHLIBS_LOCAL FILE...        dpkg-shlibdeps' Depends of FILEs ("" for no local
#                                                shlibs: a line "LIB SOVERSION PACKAGE (>= V)")
#   deb_control ROOT PACKAGE SOURCE VERSION SECTION DEPENDS FIELDS DESCRIPTION...
#                                                DEBIAN/control; FIELDS: more "Name: value" lines
#   deb_build ROOT PACKAGE OUT_FILE              md5sums, permissions, dpkg-deb
# deb_docs takes the copyright from the source tree beside this file.
deb_packaging_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
deb_maintainer="KyRN '96 intro authors <kyrn-intro@users.noreply.github.com>"
deb_arch=$(dpkg --print-architecture)
deb_multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo "$(uname -m)-linux-gnu")

deb_setup() {
  build=$(cd "${2:?usage: $1 BUILD_DIR OUT_DIR}" && pwd)
  mkdir -p "${3:?usage: $1 BUILD_DIR OUT_DIR}"
  out=$(cd "$3" && pwd)
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  trap 'rm -rf "$work"' EXIT
}

deb_library_version() {
  sed -n 's/^#define KYRNPLAY_VERSION_\(MAJOR\|MINOR\|PATCH\) \([0-9]*\)$/\2/p' \
    "$deb_packaging_dir/../kyrnplay/kyrnplay.h" | paste -sd.
}

deb_strip() {
  strip --strip-unneeded --remove-section=.comment --remove-section=.note "$1"
}

deb_docs() {
  local doc=$1/$2/usr/share/doc/$2
  mkdir -p "$doc"
  cp "$deb_packaging_dir/copyright" "$doc/copyright"
  sed "s/@VERSION@/$4/" "$3" | gzip -9n >"$doc/changelog.gz"
}

deb_depends() {
  local work=$1 shlibs_local=$2
  shift 2
  mkdir -p "$work/shlibdeps/debian"
  printf 'Source: shlibdeps\n\nPackage: shlibdeps\nArchitecture: any\n' \
    >"$work/shlibdeps/debian/control"
  if [ -n "$shlibs_local" ]; then
    echo "$shlibs_local" >"$work/shlibdeps/debian/shlibs.local"
  fi
  (cd "$work/shlibdeps" && dpkg-shlibdeps -O "$@" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
}

deb_control() {
  local root=$1 package=$2 source=$3 version=$4 section=$5 depends=$6 fields=$7
  shift 7
  local size
  size=$(du -sk --exclude=DEBIAN "$root/$package" | cut -f1)
  mkdir -p "$root/$package/DEBIAN"
  {
    echo "Package: $package"
    echo "Source: $source"
    echo "Version: $version"
    echo "Architecture: $deb_arch"
    echo "Multi-Arch: same"
    echo "Maintainer: $deb_maintainer"
    echo "Installed-Size: $size"
    echo "Depends: $depends"
    echo "Section: $section"
    echo "Priority: optional"
    [ -z "$fields" ] || echo "$fields"
    printf 'Description: %s\n' "$1"
    shift
    for line in "$@"; do echo " $line"; done
  } >"$root/$package/DEBIAN/control"
}

deb_build() {
  local root=$1 package=$2 out_file=$3
  (cd "$root/$package" && find usr -type f -exec md5sum {} + | sort -k2 >DEBIAN/md5sums)
  find "$root/$package" -type d -exec chmod 0755 {} +
  chmod 0644 "$root/$package"/DEBIAN/*
  dpkg-deb --root-owner-group -Zxz --build "$root/$package" "$out_file" >/dev/null
  echo "$out_file"
}
