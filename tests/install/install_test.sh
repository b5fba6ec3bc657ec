#!/usr/bin/env bash
# The install tree and the Debian package as a user meets them: installed
# into a fresh prefix and unpacked with dpkg-deb -x, each runs an example
# from another folder, finds its plug-ins beside its core library, and no
# installed binary keeps a path of the build in its RUNPATH.
#   install_test.sh BUILD_FOLDER
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs an installed agsi-host on an installed example from an unrelated
# folder; the LCD's first line must be in the report.
run_example() {
  local program=$1 examples=$2
  mkdir -p "$work/elsewhere"
  local out
  out=$(cd "$work/elsewhere" && "$program" --headless "$examples/lcd_hello.lua") || fail "$program exited $?"
  grep -q "Hello, world!" <<<"$out" || fail "$program: no LCD text in the report: $out"
  grep -q "LED5..LED0" <<<"$out" || fail "$program: Keylamp was not loaded: $out"
}

# Assembles a small program with an installed agsi-asm, from an unrelated
# folder, and checks the HEX file's data record.
run_assembler() {
  local program=$1
  mkdir -p "$work/asm"
  printf ' ORG 200h\nstart: MOV R1, #3\n JMPR cc_UC, start\n' >"$work/asm/tiny.asm"
  (cd "$work/asm" && "$program" tiny.asm) || fail "$program exited $?"
  # E0 31 (MOV R1, #3), 0D FE (JMPR back 2 words): 04+02+00+00+E0+31+0D+FE = 222h -> DEh
  grep -qx ':04020000E0310DFEDE' "$work/asm/tiny.hex" || fail "$program: unexpected HEX: $(cat "$work/asm/tiny.hex")"
  rm -rf "$work/asm"
}

check_runpaths() {
  local file
  for file in "$@"; do
    if readelf -d "$file" | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
      fail "$file keeps a build path: $(readelf -d "$file" | grep -E 'R(UN)?PATH')"
    fi
  done
}

# The install tree.
cmake --install "$build" --prefix "$work/tree" >/dev/null
tree="$work/tree"
[ -x "$tree/bin/agsi-host" ] || fail "no bin/agsi-host"
for library in libagsihost_core.so libagsihost.so libglyphpane.so libkeylamp.so; do
  [ -f "$tree/lib/agsi-host/$library" ] || fail "no lib/agsi-host/$library"
done
[ -f "$tree/share/agsi-host/examples/calculator.lua" ] || fail "no examples"
[ -f "$tree/share/doc/agsi-host/README.md" ] || fail "no README"
[ -x "$tree/bin/agsi-asm" ] || fail "no bin/agsi-asm"
check_runpaths "$tree/bin/agsi-host" "$tree/bin/agsi-asm" "$tree"/lib/agsi-host/*.so
run_example "$tree/bin/agsi-host" "$tree/share/agsi-host/examples"
run_assembler "$tree/bin/agsi-asm"
# Moved elsewhere, it still runs: the tree is relocatable.
mv "$tree" "$work/moved"
run_example "$work/moved/bin/agsi-host" "$work/moved/share/agsi-host/examples"

# The Debian package, unpacked as dpkg would install it.
(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null) || fail "cpack failed"
deb=$(ls "$work/package"/agsi-host_*.deb)
info=$(dpkg-deb --info "$deb")
grep -q "Depends:.*libqt6widgets6" <<<"$info" || fail "the package does not depend on Qt: $info"
dpkg-deb -x "$deb" "$work/unpacked"
check_runpaths "$work/unpacked/usr/bin/agsi-host" "$work/unpacked/usr/lib/agsi-host"/*.so
run_example "$work/unpacked/usr/bin/agsi-host" "$work/unpacked/usr/share/agsi-host/examples"
run_assembler "$work/unpacked/usr/bin/agsi-asm"
echo "install tree and package run their examples"
