#!/usr/bin/env bash
# A fuzz campaign: every named target at once, each with its own number of worker processes, for
# SECONDS seconds, from the seed corpus and what earlier runs kept. Builds with scripts/run-fuzz
# first (same folder, FUZZ_BUILD or build-fuzz). At the end, per target: executions (all its
# workers), executions a second per worker, the coverage and size of the corpus it kept
# (replayed once by the target alone) and the crashes found. A crash leaves its input in
# FOLDER/crashes/<target>/, its worker starts again, and the script fails at the end.
#   tests/fuzz/campaign.sh SECONDS TARGET:WORKERS...
#   tests/fuzz/campaign.sh 1800 fuzz_play_tune:3 fuzz_play_tune_file:2 fuzz_vgm_reader:1
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${FUZZ_BUILD:-build-fuzz}
seconds=$1
shift
names=()
for slot in "$@"; do names+=("${slot%%:*}"); done
scripts/run-fuzz build "${names[@]}" >/dev/null

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# One worker: runs the target until the end of the campaign; after a crash (kept in crashes/)
# it starts again for the time that is left, from the corpus that all workers share.
worker() {
  local target=$1 log_base=$2 deadline=$3 run=0 left
  while left=$((deadline - $(date +%s))) && [ "$left" -gt 0 ]; do
    run=$((run + 1))
    "$build/tests/fuzz/$target" "$build/corpus/$target" "tests/fuzz/corpus/$target" \
      -max_total_time="$left" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$build/crashes/$target/" >"$log_base.$run.log" 2>&1 || true
  done
}

deadline=$(($(date +%s) + seconds))
pids=()
for slot in "$@"; do
  target=${slot%%:*}
  workers=${slot##*:}
  mkdir -p "$build/corpus/$target" "$build/crashes/$target" "$build/campaign/$target"
  rm -f "$build/campaign/$target"/*.log
  for ((w = 1; w <= workers; ++w)); do
    worker "$target" "$build/campaign/$target/worker$w" "$deadline" &
    pids+=($!)
  done
done
for pid in "${pids[@]}"; do wait "$pid"; done

status=0
total=0
printf '%-20s %7s %13s %11s %10s %8s %8s %8s\n' target workers executions exec/s/core cov ft corpus crashes
for slot in "$@"; do
  target=${slot%%:*}
  workers=${slot##*:}
  execs=0
  for log in "$build/campaign/$target"/*.log; do
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    execs=$((execs + ${n:-0}))
  done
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
