# cmake --install into a fresh prefix: each program under its installed name answers --version,
# the intro is the built file byte for byte (its tune behind the image), each program has a
# manual page that man shows without warnings and that names every option of its --help, the
# desktop entry validates and points at an installed program and icon, the icons have their
# sizes, and bash completes options and the file types each program reads.
# Environment: BUILD_DIR, VERSION, INTRO (the built intro). BUILD_DIR/packaging/programs.txt has
# each program's installed name, the one it calls itself by everywhere.
set -euo pipefail
work=$(mktemp -d "${TMPDIR:-/tmp}/kyrn-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

PROGRAMS=$(cat "$BUILD_DIR/packaging/programs.txt")
prefix=$work/prefix
cmake --install "$BUILD_DIR" --prefix "$prefix" >"$work/install.log" || fail "cmake --install"
share=$prefix/share

cmp -s "$prefix/bin/kyrn-intro" "$INTRO" || fail "the installed intro differs from the built file"

for program in $PROGRAMS; do
  [ -x "$prefix/bin/$program" ] || fail "$program is not installed"
  line=$("$prefix/bin/$program" --version | head -n 1)
  [ "$line" = "$program (KyRN '96 intro) $VERSION" ] || fail "$program --version: '$line'"

  page=$share/man/man1/$program.1.gz
  [ -f "$page" ] || fail "no manual page for $program"
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$work/page.txt") || fail "man $program"
  [ -z "$warnings" ] || fail "man $program warns: $warnings"
  head -n 1 "$work/page.txt" | grep -qE "^${program^^}\(1\) " ||
    fail "$program's page is not headed ${program^^}(1)"
  grep -q "$VERSION" "$work/page.txt" || fail "$program's page lacks the version"
  # The synopsis is the help's whole Usage line, operands and all.
  usage=$("$prefix/bin/$program" --help | sed -n '1s/^Usage: //p')
  synopsis=$(sed -n '/^SYNOPSIS$/{n;s/^ *//;p;q}' "$work/page.txt")
  [ "$synopsis" = "$usage" ] || fail "$program's synopsis is '$synopsis', not '$usage'"
  # Every option of --help in the page (man writes - as - in an 80-column ASCII rendering).
  for option in $("$prefix/bin/$program" --help | grep -oE '^  (-[a-z], )?--[a-z][a-z-]*' |
    grep -oE -- '--[a-z-]+'); do
    grep -qF -- "$option" "$work/page.txt" || fail "$program's page lacks $option"
  done
  # Every key of the help's key table (its cells are 2 or more spaces apart: key, what it does,
  # key, ...) begins a line of the page, so that the page keeps the table's columns.
  "$prefix/bin/$program" --help | awk '/Keys:$/ {on = 1; next} on && !/^  [^ ]/ {exit}
    on {n = split(substr($0, 3), cells, /  +/); for (i = 1; i <= n; i += 2) print cells[i]}' |
    while IFS= read -r key; do
      awk -v key="$key" '{ sub(/^ +/, "") } index($0, key) == 1 &&
        substr($0, length(key) + 1, 1) ~ /^( |)$/ { found = 1 } END { exit !found }' \
        "$work/page.txt" || fail "$program's page does not begin a line with the key '$key'"
    done
done

# What the pages say of the files the programs leave (the window's first screenshot is
# kyrn-intro-0001.png, tests/tools/intro/e2e_window.sh; a FIFO as an output is waited on; a run
# ended by a signal leaves nothing but a capture's images so far), each phrase in the page as man
# renders it, joined into one line.
while IFS='|' read -r program phrase; do
  [ -f "$share/man/man1/$program.1.gz" ] || continue
  text=$(MANWIDTH=1000 man -l "$share/man/man1/$program.1.gz" 2>/dev/null | tr -s ' \n' '  ')
  [[ $text == *"$phrase"* ]] || fail "$program's page does not say '$phrase'"
done <<'EOF'
kyrn-intro|6 high. NNNN counts up from 0001 to the first number not taken
kyrn-intro-capture|kyrn-intro-capture waits until a reader opens it, and a signal ends the wait
kyrn-intro-capture|leaves the refresh images written so far, and nothing else
kyrn-intro-record|kyrn-intro-record waits until a reader opens it, and a signal ends the wait
kyrn-intro-record|A run ended by a signal leaves nothing behind
tuneplay|tuneplay waits until a reader opens it, and a signal ends the wait
tuneplay|A run ended by a signal leaves nothing behind
oplrender|oplrender waits until a reader opens it, and a signal ends the wait
oplrender|A run ended by a signal leaves nothing behind
EOF

desktop=$share/applications/kyrn-intro.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$prefix/bin/$exec_name" ] || fail "the desktop entry runs '$exec_name', which is not installed"
grep -qx 'Terminal=false' "$desktop" || fail "the desktop entry opens a terminal"
icon_name=$(sed -n 's/^Icon=//p' "$desktop")
for size in 48 128 256; do
  icon=$share/icons/hicolor/${size}x${size}/apps/$icon_name.png
  [ -f "$icon" ] || fail "no ${size} px icon"
  # PNG: width and height are the big-endian words at bytes 16 and 20; colour type 6 is RGBA.
  read -r width height depth colour < <(od -An -tu1 -j16 -N10 "$icon" |
    awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8, $9, $10}')
  [ "$width x $height $depth $colour" = "$size x $size 8 6" ] ||
    fail "the ${size} px icon is ${width} x ${height}, depth $depth, colour type $colour"
done

# Completion, as an interactive bash would load it for each command.
completion_dir=$share/bash-completion/completions
loader=/usr/share/bash-completion/bash_completion
if [ -r "$loader" ]; then
  mkdir "$work/files" "$work/files/run"
  touch "$work/files/"{song.rad,song.RAD,chip.vgm,chip.vgz,notes.txt,take.wav,intro.mkv}
  # complete LINE: the words bash offers at the end of LINE, in the files folder.
  complete_line() {
    local command=${1%% *}
    (cd "$work/files" && bash -c '
      source "$1"; source "$2/$3"
      COMP_LINE=$4; COMP_POINT=${#COMP_LINE}
      read -ra COMP_WORDS <<<"$COMP_LINE"; [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      _kyrn_programs "$3" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
      ((${#COMPREPLY[@]} == 0)) || printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' \
      _ "$loader" "$completion_dir" "$command" "$1")
  }
  check() {
    local got
    got=$(PATH=$prefix/bin:$PATH complete_line "$1")
    [ "$got" = "$2" ] || fail "completing '$1' offers '$got', not '$2'"
  }
  for program in $PROGRAMS; do
    [ -f "$completion_dir/$program" ] || fail "no completion for $program"
    got=$(PATH=$prefix/bin:$PATH complete_line "$program --ver")
    [ "$got" = "--version " ] || fail "completing '$program --ver' offers '$got'"
  done
  check "tuneplay " "run song.RAD song.rad "
  check "tuneplay --offset " ""
  check "tuneplay --wav " "run take.wav "
  check "tuneplay --vgm " "chip.vgm chip.vgz run "
  check "tuneplay --view " "all meters pattern status "
  check "tuneplay --view p" "pattern "
  check "tuneplay --video " "intro.mkv run "
  check "oplrender " "chip.vgm chip.vgz run "
  check "oplrender chip.vgm " "chip.vgm chip.vgz intro.mkv notes.txt run song.RAD song.rad take.wav "
  check "kyrn-intro-capture " "run "
  check "kyrn-intro-record --fps " ""
  check "kyrn-intro-record " "intro.mkv run "
  check "kyrn-intro --sq" "--square-pixels "
  every_scale=$(seq 1 16 | sort | tr '\n' ' ')
  check "kyrn-intro --scale " "$every_scale"
  check "kyrn-intro --scale 1" "1 10 11 12 13 14 15 16 "
  if [[ " $PROGRAMS " == *" kyrn-intro-record "* ]]; then
    check "kyrn-intro-record --scale " "$every_scale"
  fi
fi
echo "install: $(echo $PROGRAMS | wc -w) programs with pages, the desktop entry, icons, completion"
