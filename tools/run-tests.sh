#!/usr/bin/env bash
# The test command: installs what is missing, builds the normal, the
# sanitizer and the 32-bit Windows build, and runs every test of each (Qt on
# its offscreen platform, GUI tests under their own virtual X server, the
# Windows tests under Wine on a private X server); then a short run of each
# fuzz target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/bootstrap.sh
jobs=$(nproc)
status=0
for preset in default sanitize windows; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  ctest --preset "$preset" -j "$jobs" || status=1
done
# Whatever a failed run left of the Windows tests' X server and Wine server.
tools/wine-run.sh --stop build/windows/bin
# The fuzz targets, built with clang and libFuzzer, each fuzzed for a minute
# (two at a time); anything they find fails the command.
echo "== fuzz build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
echo "== short fuzz runs"
bash tools/run-fuzz.sh --seconds 60 --jobs 2 || status=1
exit $status
