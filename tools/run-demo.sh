#!/usr/bin/env bash
# The main job: installs what is missing, builds the program and its two
# plug-ins (no tests), and runs the calculator firmware on the simulated
# 80C166 with both plug-ins: 12+34= clicked on the panel, both windows open,
# the report with the LCD rows and the LED digits, and screenshots of the
# windows in build/demo/screenshots.
#   bash tools/run-demo.sh                  the calculator
#   bash tools/run-demo.sh SCRIPT [ARGS]    another stimulus script
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/bootstrap.sh
cmake --preset demo >/dev/null
cmake --build --preset demo -j "$(nproc)"
if [ $# -eq 0 ]; then
  set -- examples/calculator.lua 12+34= 46
fi
shots=build/demo/screenshots
echo "== agsi-host $*  (screenshots in $shots)"
exec build/demo/bin/agsi-host --headless --open-windows --screenshot "$shots" "$@"
