#!/usr/bin/env bash
# The install tree and the Debian package as a user meets them: installed
# into a fresh prefix and unpacked with dpkg-deb -x, each runs an example
# from another folder, finds its plug-ins beside its core library, no
# installed binary keeps a path of the build in its RUNPATH, every binary is
# stripped, and no installed file (compressed ones read uncompressed) names
# the source or the build folder; nor does the debug information of the
# binaries in the build folder.
#   install_test.sh BUILD_FOLDER SOURCE_FOLDER
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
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

check_stripped() {
  local file sections
  for file in "$@"; do
    sections=$(readelf --section-headers --wide "$file")
    if grep -qE '\.symtab|\.debug_' <<<"$sections"; then
      fail "$file is not stripped: $(grep -oE '\.symtab|\.debug_[a-z_]+' <<<"$sections" | tr '\n' ' ')"
    fi
  done
}

# Every file under the folder, read as it would be used: gzip-compressed
# ones (the manual page, the changelog) uncompressed.
check_no_machine_paths() {
  local file found=
  while IFS= read -r -d '' file; do
    # In a sanitizer build (AGSI_INSTRUMENTED_BUILD) the binaries name their
    # sources for the sanitizers' reports; the other files are checked.
    if [ -n "${AGSI_INSTRUMENTED_BUILD:-}" ] && head -c 4 "$file" | grep -qaF $'\x7fELF'; then
      continue
    fi
    if case "$file" in *.gz) zcat "$file";; *) cat "$file";; esac | grep -qaF -e "$build" -e "$source"; then
      found+=" $file"
    fi
  done < <(find "$1" -type f -print0)
  [ -z "$found" ] || fail "installed files name the source or build folder:$found"
}

# The debug information of the binaries as built, before the install strips
# them (their build RUNPATH names the build folder, as it must).
built_list=$(cat "$build/packaging/binaries.txt")
IFS=';' read -r -a built <<<"$built_list"
mkdir "$work/debug"
for file in "${built[@]}"; do
  debug="$work/debug/$(basename "$file").debug"
  objcopy --only-keep-debug "$file" "$debug"
  # readelf complains that the debug file has no program interpreter.
  sections=$(readelf --section-headers "$debug" 2>/dev/null || true)
  grep -q '\.debug_info' <<<"$sections" || fail "$file has no debug information to check"
done
check_no_machine_paths "$work/debug"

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
check_stripped "$tree"/bin/* "$tree"/lib/agsi-host/*.so
check_no_machine_paths "$tree"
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
check_stripped "$work/unpacked/usr/bin"/* "$work/unpacked/usr/lib/agsi-host"/*.so
check_no_machine_paths "$work/unpacked"
run_example "$work/unpacked/usr/bin/agsi-host" "$work/unpacked/usr/share/agsi-host/examples"
run_assembler "$work/unpacked/usr/bin/agsi-asm"
echo "install tree and package run their examples"
