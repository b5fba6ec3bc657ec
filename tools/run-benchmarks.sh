#!/usr/bin/env bash
# Builds the normal build's benchmarks and runs them all, writing
# docs/performance.md (each goal beside its floor, before and after, and the
# machine). Exits 1 when a goal is not met. Extra arguments go to
# tools/performance_report.py (e.g. --save-baseline, --out FILE).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target \
  host_bus_bench host_timer_bench lcd_callbacks_bench keypanel_scan_bench cpu_bench glyphpane keylamp
exec python3 tools/performance_report.py build/default "$@"
