# Every tool's --version, --help and usage error read the same (tools/common/cli.h):
#   --version          stdout "NAME (KyRN '96 intro) VERSION", nothing on stderr, exit 0
#   --help             stdout from "Usage: NAME", with its options and exit status, exit 0
#   a bad command line stdout empty, stderr "NAME: reason" then "Try 'NAME --help'.", exit 2
# and "--" ends the options of the intro and the generators, as getopt's does.
# Arguments: VERSION, then NAME=PATH for each tool. Environment: LOGO, the intro's logo.
set -euo pipefail
version=$1
shift
work=$(mktemp -d "${TMPDIR:-/tmp}/kyrn-cli.XXXXXX")
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# run NAME PATH ARGS...: code, out and err of one run.
run() {
  local path=$1
  shift
  code=0
  "$path" "$@" >"$work/out" 2>"$work/err" </dev/null || code=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

for tool in "$@"; do
  name=${tool%%=*}
  path=${tool#*=}

  run "$path" --version
  [ "$code" = 0 ] || fail "$name --version: exit $code"
  [ "$out" = "$name (KyRN '96 intro) $version" ] || fail "$name --version printed '$out'"
  [ -z "$err" ] || fail "$name --version wrote on stderr: $err"

  for help in --help -h; do
    run "$path" $help
    [ "$code" = 0 ] || fail "$name $help: exit $code"
    [ -z "$err" ] || fail "$name $help wrote on stderr: $err"
    [[ $out == "Usage: $name "* ]] || fail "$name $help does not start with 'Usage: $name '"
    for part in $'\n  -h, --help ' $'\n  --version ' $'\nExit status:\n  0 ' $'\n  2 '; do
      [[ $out == *"$part"* ]] || fail "$name $help lacks '${part//$'\n'/\\n}'"
    done
  done

  # An unknown option, alone and after a good one.
  for arguments in "--no-such-option" "--help-me" "-x"; do
    run "$path" $arguments
    [ "$code" = 2 ] || fail "$name $arguments: exit $code, not 2"
    [ -z "$out" ] || fail "$name $arguments wrote on stdout: $out"
    first=${err%%$'\n'*}
    [[ $first == "$name: "?* ]] || fail "$name $arguments: first line '$first'"
    [ "${err#*$'\n'}" = "Try '$name --help'." ] || fail "$name $arguments: stderr '$err'"
  done
done

# "--": what follows is an operand however it begins, so a file may be named "-x" (written in a
# scratch folder of the test's own). Each case: the tool, its arguments, the exit status, the
# first line on stderr (or nothing) and the file the run leaves (or none).
declare -A path_of
for tool in "$@"; do path_of[${tool%%=*}]=${tool#*=}; done
mkdir "$work/cwd"
while IFS='|' read -r name arguments expected_code expected_err expected_file; do
  [ -n "${path_of[$name]:-}" ] || continue
  eval "set -- $arguments"
  code=0
  (cd "$work/cwd" && "${path_of[$name]}" "$@" >"$work/out" 2>"$work/err" </dev/null) || code=$?
  first=$(head -n 1 "$work/err")
  [ "$code" = "$expected_code" ] || fail "$name $arguments: exit $code, not $expected_code: $first"
  [ "$first" = "$expected_err" ] || fail "$name $arguments: stderr '$first', not '$expected_err'"
  if [ -n "$expected_file" ]; then
    [ -s "$work/cwd/$expected_file" ] || fail "$name $arguments wrote no $expected_file"
  fi
  rm -rf -- "$work/cwd" && mkdir "$work/cwd"
done <<EOF
kyrn-intro|-- --version|2|kyrn-intro: extra operand '--version'|
kyrn-intro|--mute -- -|2|kyrn-intro: extra operand '-'|
logogen|-- -logo.png|0||-logo.png
logogen|-- --help|0||--help
logogen|-- a.png b.png|2|logogen: one OUTPUT.png only, not also 'b.png'|
icongen|-- "$LOGO" 16 -icon.png|0||-icon.png
icongen|-- -h 16 icon.png|1|icongen: -h: cannot open|
logo-embed|-- "$LOGO" -logo.cpp|0||-logo.cpp
tune-embed|-- -program -tune T A G 19960101|1|tune-embed: cannot open -tune|
tune-embed|--version --|0||
EOF

[ "$failures" = 0 ] || exit 1
echo "command lines: $# tools answer --version, --help and a usage error alike"
