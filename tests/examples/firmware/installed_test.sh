#!/usr/bin/env bash
# The firmware examples as the install tree ships them: from an unrelated
# folder, the installed agsi-asm assembles the installed calculator.asm
# (its includes beside it) into the same HEX file that the tree carries
# (and every example without a message),
# and the installed agsi-host runs it with the installed press.lua.
#   installed_test.sh BUILD_FOLDER
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/tree" >/dev/null
examples="$work/tree/share/agsi-host/examples/firmware"
for file in board.inc lcd.inc panel.inc delay.inc console.inc segments.inc press.lua \
            calculator.asm calculator.hex calculator.map key_echo.asm key_echo.hex lcd_hello.asm lcd_hello.hex; do
  [ -f "$examples/$file" ] || fail "no examples/firmware/$file in the install tree"
done
mkdir "$work/elsewhere"
cd "$work/elsewhere"
for program in "$examples"/*.asm; do
  said=$("$work/tree/bin/agsi-asm" "$program" -o "$(basename "$program" .asm).hex" 2>&1) || fail "$program does not assemble: $said"
  [ -z "$said" ] || fail "$program assembles with messages: $said"
done
"$work/tree/bin/agsi-asm" "$examples/calculator.asm" -o mine.hex || fail "the installed calculator.asm does not assemble"
cmp -s mine.hex "$examples/calculator.hex" || fail "the installed calculator.hex is not what its source assembles to"
out=$("$work/tree/bin/agsi-host" --headless --firmware mine.hex "$examples/press.lua" 12+34=) || fail "agsi-host exited $?: $out"
grep -qF '|12+34=46                |' <<<"$out" || fail "the LCD does not show 12+34=46: $out"
grep -qF '  12+34=46' <<<"$out" || fail "the console does not say 12+34=46: $out"
echo "the installed firmware examples assemble and run"
