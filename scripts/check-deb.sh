#!/usr/bin/env bash
# Makes the Debian package in a build folder (default build/native), unpacks it into a clean
# folder and checks what a user gets: the files, the declared dependencies, the licence and
# changelog, Debian's own checks (lintian on the package; desktop-file-validate,
# appstreamcli and man on the installed files), the hardening of the executables, and
# programs that run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/native}
rm -rf "$build/package"
(cd "$build" && cpack -G DEB -B package >/dev/null)
deb=$(ls "$build"/package/pairvex_*.deb)
root=$(mktemp -d /tmp/pairvex-deb.XXXXXX)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

fail() { echo "check-deb: $*" >&2; exit 1; }
export LC_ALL=C.UTF-8

doc=usr/share/doc/pairvex
desktop=usr/share/applications/pairvex.desktop
metainfo=usr/share/metainfo/invalid.pairvex.pairvex.metainfo.xml
man_pages=(usr/share/man/man1/pairvex.1.gz usr/share/man/man1/pairvex-cli.1.gz)
files=(usr/bin/pairvex usr/bin/pairvex-cli "$desktop" "$metainfo" "${man_pages[@]}"
       "$doc/copyright" "$doc/changelog.gz" usr/share/locale/fr/LC_MESSAGES/pairvex-cli.mo usr/share/icons/hicolor/scalable/apps/pairvex.svg)
for size in 16 24 32 48 64 128 256; do
    files+=("usr/share/icons/hicolor/${size}x${size}/apps/pairvex.png")
done
for file in "${files[@]}"; do
    [[ -e $root/$file ]] || fail "$file is missing from $deb"
done
for size in 16 24 32 48 64 128 256; do
    icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/pairvex.png
    [[ $(file -b "$icon") == "PNG image data, $size x $size,"* ]] || fail "$icon: $(file -b "$icon")"
done

depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libqt6widgets6* ]] || fail "Depends lacks the Qt 6 libraries: $depends"
[[ $depends == *qt6-translations-l10n* ]] || fail "Depends lacks qt6-translations-l10n: $depends"

# The changelog's latest entry is this version; the copyright's licence is LICENSE's.
version=$(dpkg-deb -f "$deb" Version)
latest=$(zcat "$root/$doc/changelog.gz" | head -n 1)
[[ $latest == "pairvex ($version) "* ]] || fail "the changelog's latest entry is not $version: $latest"
gzip -lv "$root/$doc/changelog.gz" >/dev/null
# The stand-alone licence paragraph: "License: Expat" after a blank line, then its text.
licence=$(awk 'on; /^License: Expat$/ && last == "" { on = 1 } { last = $0 }' "$root/$doc/copyright" |
          sed 's/^ //; s/^\.$//')
[[ $licence == "$(sed -n '/^Permission/,$p' LICENSE)" ]] || fail "$doc/copyright does not hold LICENSE's text"

# Debian's checks. Lintian fails on any error or warning; its informational tags are shown.
lintian --fail-on error,warning --display-info "$deb" || fail "lintian found errors or warnings in $deb"
desktop-file-validate "$root/$desktop" || fail "$desktop is not valid"
# Offline: the screenshot's and home page's addresses cannot be fetched (the project has
# no web site), and CI has no network.
appstreamcli validate --no-net "$root/$metainfo" >/dev/null || {
    appstreamcli validate --no-net "$root/$metainfo" || true
    fail "$metainfo is not valid"
}
for page in "${man_pages[@]}"; do
    warnings=$(MANWIDTH=80 man --warnings -l "$root/$page" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "man warns on $page: $warnings"
done
# Every option that the programs' help and every subcommand's help list is in their page.
commands=(pairvex pairvex-cli)
while read -r sub; do
    commands+=("pairvex-cli $sub")
done < <("$root/usr/bin/pairvex-cli" --help | awk '/^Subcommands:/ { on = 1; next }
                                                   on && /^[^ ]/ { on = 0 }
                                                   on && /^  [a-z]/ { print $1 }')
((${#commands[@]} > 2)) || fail "pairvex-cli --help lists no subcommands"
for command in "${commands[@]}"; do
    page=$root/usr/share/man/man1/${command%% *}.1.gz
    # shellcheck disable=SC2086  # the command's words
    for option in $("$root"/usr/bin/$command --help | grep -oE '^ +(-[a-z], ?)?--[a-z-]+' | grep -oE -- '--[a-z-]+$'); do
        [[ $(MANWIDTH=200 man -l "$page" 2>/dev/null) == *"$option"* ]] || fail "$page lacks $command's $option"
    done
done

# Hardening: read-only relocations bound at start, a position-independent executable and
# the stack protector.
# (Each listing is read whole first: grep -q ending a pipe early fails it under pipefail.)
for program in pairvex pairvex-cli; do
    exe=$root/usr/bin/$program
    [[ $(readelf -lW "$exe") == *GNU_RELRO* ]] || fail "$program has no read-only relocations"
    [[ $(readelf -dW "$exe") =~ BIND_NOW|FLAGS_1.*NOW ]] || fail "$program is not bound at start"
    [[ $(readelf -hW "$exe") =~ Type:\ +DYN ]] || fail "$program is not position-independent"
    [[ $(readelf --dyn-syms -W "$exe") == *__stack_chk_fail* ]] || fail "$program has no stack protector"
done

"$root/usr/bin/pairvex-cli" --version
digest=$("$root/usr/bin/pairvex-cli" hash --text abc)
[[ $digest == 900150983cd24fb0d6963f7d28e17f72 ]] || fail "pairvex-cli hash --text abc gave $digest"
# The installed program finds its French catalogue beside its own folder.
usage=$(LC_ALL=fr_FR.UTF-8 LANG=fr_FR.UTF-8 PAIRVEX_LOCALEDIR= "$root/usr/bin/pairvex-cli" hash 2>&1 || true)
[[ $usage == *"Lancez avec --help"* ]] || fail "pairvex-cli is not French under LANG=fr_FR.UTF-8: $usage"
# Help and version need no display.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/pairvex" --version
echo "check-deb: $(basename "$deb") holds the programs, manual pages, desktop entry, icons and metadata; lintian, desktop-file-validate, appstreamcli and man find nothing; depends on $depends"
