#!/usr/bin/env bash
# A fuzz campaign: every named target at once, each with its own number of worker processes, for
# SECONDS seconds, from the seed corpus and what earlier runs kept. Builds with scripts/run-fuzz
# first (same folder, FUZZ_BUILD or build-fuzz). At the end, per target: executions (all its
# workers), executions a second per worker, the coverage and size of the corpus it kept
# (replayed once by the target alone) and the crashes found. A crash leaves its input in
# FOLDER/crashes/<target>/, the campaign goes on, and the script fails at the end.
#   tests/fuzz/campaign.sh SECONDS TARGET:WORKERS...
#   tests/fuzz/campaign.sh 1800 fuzz_play_tune:3 fuzz_play_tune_file:2 fuzz_vgm_reader:1
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${FUZZ_BUILD:-build-fuzz}
seconds=$1
shift
names=()
for spec in "$@"; do names+=("${spec%%:*}"); done
scripts/run-fuzz build "${names[@]}" >/dev/null

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
pids=()
for spec in "$@"; do
  target=${spec%%:*}
  workers=${spec##*:}
  mkdir -p "$build/corpus/$target" "$build/crashes/$target" "$build/campaign"
  # -fork: WORKERS child processes, their finds merged into the corpus; a crash is kept and the
  # campaign goes on, so one finding does not end the target's share of the run.
  "$build/tests/fuzz/$target" "$build/corpus/$target" "tests/fuzz/corpus/$target" \
    -fork="$workers" -ignore_crashes=1 -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=4096 -artifact_prefix="$build/crashes/$target/" \
    >"$build/campaign/$target.log" 2>&1 &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

status=0
total=0
printf '%-20s %7s %13s %11s %10s %8s %8s %8s\n' target workers executions exec/s/core cov ft corpus crashes
for spec in "$@"; do
  target=${spec%%:*}
  workers=${spec##*:}
  # The fork driver's last progress line: "#EXECUTIONS: cov: C ft: F corp: N exec/s R ...".
  last=$(grep -E '^#[0-9]+: cov:' "$build/campaign/$target.log" | tail -1)
  execs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$last")
  execs=${execs:-0}
  total=$((total + execs))
  replay=$("$build/tests/fuzz/$target" "$build/corpus/$target" -runs=0 2>&1 | grep INITED | tail -1)
  cov=$(grep -Eo 'cov: [0-9]+' <<<"$replay" | grep -Eo '[0-9]+')
  ft=$(grep -Eo 'ft: [0-9]+' <<<"$replay" | grep -Eo '[0-9]+')
  corp=$(grep -Eo 'corp: [0-9]+' <<<"$replay" | grep -Eo '[0-9]+')
  crashes=$(find "$build/crashes/$target" -type f | wc -l)
  [ "$crashes" -eq 0 ] || status=1
  printf '%-20s %7s %13s %11s %10s %8s %8s %8s\n' "$target" "$workers" "$execs" \
    "$((execs / seconds / workers))" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$crashes"
done
echo "all targets: $total executions in $seconds s"
[ $status -eq 0 ] || echo "crashes: inputs in $build/crashes/<target>/; rerun one with $build/tests/fuzz/<target> FILE"
exit $status
