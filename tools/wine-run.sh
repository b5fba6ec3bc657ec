#!/usr/bin/env bash
# Runs a 32-bit Windows program under Wine, as the tests of the `windows`
# build do (it is that build's CMAKE_CROSSCOMPILING_EMULATOR):
#
#   wine-run.sh PROGRAM.exe [ARGS...]   run it, setting up on first use
#   wine-run.sh --start BINDIR           set up only (a test fixture)
#   wine-run.sh --stop BINDIR            end the X server and the Wine server
#
# Everything lives in the build tree beside BINDIR: a 32-bit prefix of the
# tests' own and a private virtual X server, so the caller needs no display.
# The prefix is made once: windows are drawn by Wine itself (the X11
# driver's Managed set to N, so that no window manager delays a close), and
# Debian's Wine fonts are in its Fonts folder, so that "MS Sans Serif" and
# "Fixedsys" are the real bitmap fonts.
set -euo pipefail

usage() { echo "usage: wine-run.sh PROGRAM [ARGS...] | --start BINDIR | --stop BINDIR" >&2; exit 2; }
[ $# -ge 1 ] || usage

case "$1" in
  --start | --stop) [ $# -eq 2 ] || usage; action=$1; bindir=$2 ;;
  *) action=--run; bindir=$(dirname "$1") ;;
esac
state=$(cd "$bindir/.." && pwd)/wine
mkdir -p "$state"
export WINEPREFIX=$state/prefix WINEARCH=win32 WINEDEBUG=${WINEDEBUG:--all}
# No .NET or HTML engine: nothing of ours needs them, and their installers
# would ask to download. No debugger on a crash either: it would wait for
# a user, and the test would hang instead of failing.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

display_alive() {
  [ -s "$state/xvfb.pid" ] && [ -s "$state/display" ] && kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null
}

start_display() {
  display_alive && return 0
  rm -f "$state/display"
  # Detached from the caller's output, so that CTest does not wait for it.
  # (the lock's descriptor closed, so that it does not hold the lock).
  Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$state/display" </dev/null >/dev/null 2>&1 8>&- &
  echo $! >"$state/xvfb.pid"
  for _ in $(seq 200); do
    [ -s "$state/display" ] && return 0
    sleep 0.05
  done
  echo "wine-run.sh: the virtual X server did not start" >&2
  exit 1
}

make_prefix() {
  [ -f "$WINEPREFIX/.agsi-ready" ] && return 0
  rm -rf "$WINEPREFIX"
  wine wineboot --init </dev/null >/dev/null 2>&1 8>&-
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1 8>&-
  cp /usr/share/wine/fonts/*.fon "$WINEPREFIX/drive_c/windows/Fonts/"
  # Ends the prefix's services and the server, which writes the registry.
  wineserver -k
  wineserver -w
  touch "$WINEPREFIX/.agsi-ready"
}

set_up() {
  start_display
  export DISPLAY=:$(tr -d '\n' <"$state/display")
  make_prefix
  # One persistent server for all the tests' programs, started detached.
  wineserver -p </dev/null >/dev/null 2>&1 8>&- || true  # already running
  # The prefix's services start with the first program; start them here,
  # apart from the caller's output, which they would otherwise hold open.
  wine wineboot </dev/null >/dev/null 2>&1 8>&-
}

stop() {
  wineserver -k 2>/dev/null || true
  if [ -s "$state/xvfb.pid" ]; then kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true; fi
  rm -f "$state/xvfb.pid" "$state/display"
}

case "$action" in
  --stop) (flock 8; stop) 8>"$state/lock"; exit 0 ;;
  --start) exec 8>"$state/lock"; flock 8; set_up; exit 0 ;;
esac

exec 8>"$state/lock"
flock 8
set_up
flock -u 8
exec 8>&-
exec wine "$@"
