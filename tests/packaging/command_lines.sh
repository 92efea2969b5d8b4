# Every tool's --version, --help and usage error read the same (tools/common/cli.h):
#   --version          stdout "NAME (KyRN '96 intro) VERSION", nothing on stderr, exit 0
#   --help             stdout from "Usage: NAME", with its options and exit status, exit 0
#   a bad command line stdout empty, stderr "NAME: reason" then "Try 'NAME --help'.", exit 2
# Arguments: VERSION, then NAME=PATH for each tool.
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

[ "$failures" = 0 ] || exit 1
echo "command lines: $# tools answer --version, --help and a usage error alike"
