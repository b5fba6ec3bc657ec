#!/usr/bin/env bash
# Runs the libFuzzer targets of the `fuzz` build (cmake --preset fuzz &&
# cmake --build --preset fuzz), each for the given time, two at a time.
# A target is a folder fuzz/<target>/ with a corpus/ folder, built as
# build/fuzz/bin/fuzz_<target>; a new folder is found without any change
# here. A target's optional file fuzz/<target>/asan_options adds to the
# sanitizer's options for that target alone (e.g. malloc_context_size=0
# for a target whose toolkit allocates at every step).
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
# Targets: every folder of fuzz/ with a corpus/ (the default), or the ones
# named.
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
if [ ${#targets[@]} -eq 0 ]; then
  for corpus in "$root"/fuzz/*/corpus/; do
    folder=${corpus%/corpus/}
    targets+=("${folder##*/}")
  done
fi

bin="$root/build/fuzz/bin"
runs="$root/build/fuzz/runs"
export QT_QPA_PLATFORM=offscreen
# Leaks are not what these runs look for (Qt keeps caches for the life of
# the process); a shorter allocation stack keeps the fuzzers fast.
asan_options=detect_leaks=0:malloc_context_size=8
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_one() {
  local target=$1
  local work="$runs/$target"
  mkdir -p "$work/corpus" "$work/findings"
  cp -n "$root/fuzz/$target/corpus/"* "$work/corpus/" 2>/dev/null
  cp -n "$root/fuzz/$target/regressions/"* "$work/corpus/" 2>/dev/null
  local options=$asan_options
  if [ -f "$root/fuzz/$target/asan_options" ]; then
    options+=":$(tr -d '[:space:]' <"$root/fuzz/$target/asan_options")"
  fi
  ASAN_OPTIONS=$options "$bin/fuzz_$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 -detect_leaks=0 \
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

for target in "${targets[@]}"; do
  if [ ! -x "$bin/fuzz_$target" ]; then
    echo "run-fuzz: no fuzz_$target in $bin (cmake --preset fuzz && cmake --build --preset fuzz)" >&2
    exit 2
  fi
done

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
