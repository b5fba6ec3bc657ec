#!/usr/bin/env bash
# Runs the libFuzzer targets of the `fuzz` build (cmake --preset fuzz &&
# cmake --build --preset fuzz), each for the given time, two at a time.
# Each target starts from its seed corpus and regression inputs, copied
# into a working corpus under build/fuzz/runs/<target>/ (kept between
# runs, so that a later run goes on from there). A target that finds a
# crash, a broken invariant, a timeout or runs out of memory fails the
# command; its input lands in build/fuzz/runs/<target>/findings/.
#
#   bash tools/run-fuzz.sh [--seconds N] [--jobs N] [--coverage] [target ...]
#
# --coverage ends each run with libFuzzer's list of covered and uncovered
# functions and lines of the instrumented code (in the run's log).
#
# Targets: lcd keypanel command script (the default: all four).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=60
parallel=2
coverage=()
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --jobs) parallel=$2; shift 2 ;;
    --coverage) coverage=(-print_coverage=1); shift ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -eq 0 ] && targets=(lcd keypanel command script)

bin="$root/build/fuzz/bin"
runs="$root/build/fuzz/runs"
export QT_QPA_PLATFORM=offscreen
# Leaks are not what these runs look for (Qt keeps caches for the life of
# the process); a shorter allocation stack keeps the fuzzers fast.
export ASAN_OPTIONS=detect_leaks=0:malloc_context_size=8
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_one() {
  local target=$1
  local work="$runs/$target"
  mkdir -p "$work/corpus" "$work/findings"
  cp -n "$root/fuzz/$target/corpus/"* "$work/corpus/" 2>/dev/null
  cp -n "$root/fuzz/$target/regressions/"* "$work/corpus/" 2>/dev/null
  "$bin/fuzz_$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 -detect_leaks=0 \
    -print_final_stats=1 "${coverage[@]}" -artifact_prefix="$work/findings/" "$work/corpus" \
    >"$work/last-run.log" 2>&1
  local status=$?
  local coverage execs rate
  coverage=$(grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+' "$work/last-run.log" | tail -1)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/last-run.log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/last-run.log")
  if [ $status -eq 0 ]; then
    echo "fuzz_$target: ${seconds} s, ${execs:-?} executions, ${rate:-?}/s, ${coverage} - nothing found"
  else
    echo "fuzz_$target: FAILED (exit $status) - see $work/last-run.log and $work/findings/"
    grep -E 'ERROR|fuzz invariant|SUMMARY|Test unit written' "$work/last-run.log" | head -5
  fi
  return $status
}

if [ ! -x "$bin/fuzz_${targets[0]}" ]; then
  echo "run-fuzz: no fuzz build in $root/build/fuzz (cmake --preset fuzz && cmake --build --preset fuzz)" >&2
  exit 2
fi

status=0
pids=()
names=()
for target in "${targets[@]}"; do
  run_one "$target" &
  pids+=($!)
  names+=("$target")
  if [ ${#pids[@]} -ge "$parallel" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
exit $status
