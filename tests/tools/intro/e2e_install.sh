# cmake --install (also with --strip) copies the intro with its tune and trailer unchanged, so
# the installed program still finds its music at EmbeddedTuneOffset.
source "$(dirname "$0")/e2e_lib.sh"
for strip in "" --strip; do
  cmake --install "$BUILD_DIR" --prefix "$work/prefix$strip" $strip >/dev/null ||
    fail "cmake --install $strip failed"
  cmp -s "$work/prefix$strip/bin/kyrn-intro" "$INTRO" || fail "the installed intro differs ($strip)"
done
echo "install: the intro is installed byte for byte"
