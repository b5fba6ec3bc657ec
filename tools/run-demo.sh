#!/usr/bin/env bash
# The main job: installs what is missing, builds the program, its two
# plug-ins and the firmware examples (no tests), and runs the calculator
# firmware (examples/firmware/calculator.asm, assembled by the build) on the
# simulated 80C166 with both plug-ins: press.lua clicks 1, 2, +, 3, 4, = on
# the panel, both windows are open, and the run ends with the report (LCD
# rows, LED digits, console, registers) and screenshots of the windows in
# build/demo/screenshots.
#   bash tools/run-demo.sh                         the calculator firmware, 12+34=
#   bash tools/run-demo.sh FILE.hex [SCRIPT ARGS]  any firmware, with a script at the bench
#   bash tools/run-demo.sh SCRIPT.lua [ARGS]       a stimulus script as the program
# A HEX file or script named without a folder that is not in the current
# folder is taken from the examples: build/demo/examples/firmware/key_echo.hex,
# examples/firmware/press.lua.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/bootstrap.sh
cmake --preset demo >/dev/null
cmake --build --preset demo -j "$(nproc)"
firmware_dir=build/demo/examples/firmware
if [ $# -eq 0 ]; then
  set -- "$firmware_dir/calculator.hex" examples/firmware/press.lua 12+34=
fi
# NAME resolved against a folder of the examples when it is not a file here.
example() {
  if [ -e "$1" ] || [[ "$1" == */* ]]; then echo "$1"; else
    for folder in "${@:2}"; do [ -e "$folder/$1" ] && { echo "$folder/$1"; return; }; done
    echo "$1"
  fi
}
shots=build/demo/screenshots
host=(build/demo/bin/agsi-host --headless --open-windows --screenshot "$shots")
case "$1" in
  *.hex)
    hex=$(example "$1" "$firmware_dir")
    [ -f "$hex" ] || { echo "run-demo.sh: no firmware $hex" >&2; exit 2; }
    shift
    map=${hex%.hex}.map
    [ -f "$map" ] && host+=(--symbols "$map")
    if [ $# -gt 0 ]; then set -- "$(example "$1" examples/firmware examples)" "${@:2}"; fi
    echo "== agsi-host --firmware $hex $*  (screenshots in $shots)"
    exec "${host[@]}" --firmware "$hex" "$@"
    ;;
  *)
    echo "== agsi-host $*  (screenshots in $shots)"
    exec "${host[@]}" "$@"
    ;;
esac
