#!/usr/bin/env bash
# libkyrnplay's ABI against the baseline in the tree (kyrnplay/abi/, written by abidw): functions
# added are compatible; any other change (a function removed or changed, a public struct's
# layout, a type of a parameter) fails, unless the library's SONAME has moved from the baseline's,
# which is then due to be written anew:
#   abidw --no-corpus-path --short-locs --headers-dir kyrnplay --drop-private-types \
#     --exported-interfaces-only --out-file kyrnplay/abi/libkyrnplay.so.1.abi BUILD/kyrnplay/libkyrnplay.so.1
# Usage: abi_test.sh LIBRARY HEADERS_DIR BASELINE
set -euo pipefail
library=$1 headers=$2 baseline=$3
command -v abidiff >/dev/null || { echo "abidiff is missing (abigail-tools)"; exit 77; }
soname=$(readelf -d "$library" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
baseline_soname=$(grep -o "soname='[^']*'" "$baseline" | head -n 1 | cut -d"'" -f2)
set +e
report=$(abidiff --no-added-syms --headers-dir2 "$headers" "$baseline" "$library")
status=$?
set -e
if [ "$status" -eq 0 ]; then
  echo "abi: $soname as its baseline (functions may have been added)"
  exit 0
fi
if [ "$soname" != "$baseline_soname" ]; then
  echo "abi: the SONAME moved from $baseline_soname to $soname; write the baseline anew"
  exit 0
fi
echo "$report" >&2
echo "FAILED: the ABI of $soname changed (abidiff status $status) without a new SONAME" >&2
exit 1
