#!/usr/bin/env bash
# The soak: the calculator firmware in agsi-host of the sanitizer build for
# 10^9 cycles (or the first argument), a key clicked on the panel every
# 4000 cycles (or the second argument), both windows open and updated. It
# prints progress lines with the resident memory and the time taken, and
# ends with the figures: cycles, memory at start, after warm-up and at the
# end, time, cycles per second, and whether a sanitizer reported anything.
# Not part of the test command; its figures go into docs/reliability.md.
#
#   bash tools/soak.sh [--build PRESET] [cycles] [interval]
#
# --build default runs the normal build instead, whose memory figures show
# the program's own use without the sanitizers' bookkeeping.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=sanitize
if [ "${1:-}" = "--build" ]; then
  preset=$2
  shift 2
fi
cycles=${1:-1000000000}
interval=${2:-4000}
host="$root/build/$preset/bin/agsi-host"
if [ ! -x "$host" ]; then
  echo "soak: build the $preset build first (cmake --preset $preset && cmake --build --preset $preset)" >&2
  exit 2
fi
log="$root/build/$preset/soak.log"
export QT_QPA_PLATFORM=offscreen
# Leaks show in the resident memory; the sanitizers report every other fault.
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
start=$(date +%s)
"$host" --headless --open-windows "$root/tools/soak.lua" "$cycles" "$interval" >"$log" 2>&1
status=$?
end=$(date +%s)
grep '^soak:' "$log"
seconds=$((end - start))
warm=$(grep '^soak: at' "$log" | head -1 | sed -n 's/.*rss *\([0-9]*\) kB.*/\1/p')
first=$(grep '^soak: start' "$log" | sed -n 's/.*rss *\([0-9]*\) kB.*/\1/p')
last=$(grep '^soak: end' "$log" | sed -n 's/.*rss *\([0-9]*\) kB.*/\1/p')
reports=$(grep -cE 'ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer' "$log")
echo "soak: ${cycles} cycles, key every ${interval} cycles, ${seconds} s wall time," \
  "$((cycles / (seconds > 0 ? seconds : 1))) cycles/s"
echo "soak: resident memory ${first:-?} kB at start, ${warm:-?} kB after warm-up (first report), ${last:-?} kB at the end"
echo "soak: exit status ${status}, sanitizer reports: ${reports}; full log in ${log}"
[ "$status" -eq 0 ] && [ "$reports" -eq 0 ]
