#!/usr/bin/env bash
# Runs the C API's test (c_api_test.c) against tuneplay's renders of the same tune, made here.
# Usage: c_api_test.sh C_API_TEST TUNEPLAY TUNE
set -euo pipefail
test_binary=$1 tuneplay=$2 tune=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kyrnplay_c_api.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
"$tuneplay" --loops 1 --wav "$scratch/loops1.wav" "$tune"
"$tuneplay" --loops 1 --rate 48000 --wav "$scratch/rate48k.wav" "$tune"
"$test_binary" "$tune" "$scratch"
