#!/usr/bin/env bash
# The Debian package as a maintainer checks it before an upload: lintian
# finds no error and no warning (the overrides it honours are in the
# package, each with its reason), the control fields are Debian's
# (section, priority, maintainer, a long description, the Qt 6, Lua 5.4 and
# LCD font packages among the dependencies), there are no maintainer
# scripts, and the documentation a package must carry is there: the
# machine-readable copyright, the compressed changelog and the program's
# manual page, which shows every option its --help names.
#   debian_package_test.sh BUILD_FOLDER
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) || fail "cpack failed: $(cat "$work/cpack.log")"
deb=$(ls "$work/package"/agsi-host_*.deb)

if ! lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
  fail "lintian reports: $(cat "$work/lintian.log")"
fi

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Section)" = electronics ] || fail "Section: $(field Section)"
[ "$(field Priority)" = optional ] || fail "Priority: $(field Priority)"
grep -Eq '^[^<]+ <[^@ ]+@[^> ]+\.[^> ]+>$' <<<"$(field Maintainer)" || fail "Maintainer: $(field Maintainer)"
depends=$(field Depends)
for package in libqt6widgets6 liblua5.4-0 fonts-dejavu-core; do
  grep -q "\b$package\b" <<<"$depends" || fail "Depends lacks $package: $depends"
done
grep -q "agsi" <<<"$depends" && fail "Depends names our own private libraries: $depends"
[ "$(field Description | wc -l)" -ge 4 ] || fail "no long description: $(field Description)"

dpkg-deb --control "$deb" "$work/control"
for script in preinst postinst prerm postrm triggers; do
  [ ! -e "$work/control/$script" ] || fail "the package has a $script: $(cat "$work/control/$script")"
done

dpkg-deb -x "$deb" "$work/root"
doc="$work/root/usr/share/doc/agsi-host"
copyright_format=$(sed -n 1p "$doc/copyright")
[ "$copyright_format" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] \
  || fail "copyright is not machine-readable: $copyright_format"
changelog_top=$(zcat "$doc/changelog.gz" | sed -n 1p)
grep -q "^agsi-host ($(field Version))" <<<"$changelog_top" \
  || fail "the changelog's newest entry is not this version: $changelog_top"
page_source="$work/root/usr/share/man/man1/agsi-host.1.gz"
page_title=$(zcat "$page_source" | sed -n '/^\.TH/p')
grep -qF "agsi-host $(field Version)" <<<"$page_title" || fail "the manual page is not of this version: $page_title"
# Every option the installed program's --help names is in the page.
page=$(MANWIDTH=200 man -l "$page_source" 2>&1)
help=$(QT_QPA_PLATFORM=offscreen "$work/root/usr/bin/agsi-host" --help)
options=$(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u)
[ "$(wc -l <<<"$options")" -ge 5 ] || fail "--help names too few options to check: $help"
for option in $options; do
  grep -qF -- "$option" <<<"$page" || fail "the manual page does not show $option: $page"
done
echo "the Debian package passes lintian and carries its documentation"
