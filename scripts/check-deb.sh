#!/usr/bin/env bash
# Makes the Debian package in a build folder (default build/native), unpacks it into a clean
# folder and checks what a user gets: the files, the declared dependencies, and an installed
# pairvex-cli that runs.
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
for file in usr/bin/pairvex usr/bin/pairvex-cli usr/share/applications/pairvex.desktop \
            usr/share/locale/fr/LC_MESSAGES/pairvex-cli.mo \
            usr/share/icons/hicolor/{16x16,32x32,48x48}/apps/pairvex.png; do
    [[ -e $root/$file ]] || fail "$file is missing from $deb"
done
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libqt6widgets6* ]] || fail "Depends lacks the Qt 6 libraries: $depends"

"$root/usr/bin/pairvex-cli" --version
digest=$("$root/usr/bin/pairvex-cli" hash --text abc)
[[ $digest == 900150983cd24fb0d6963f7d28e17f72 ]] || fail "pairvex-cli hash --text abc gave $digest"
# The installed program finds its French catalogue beside its own folder.
usage=$(LANG=fr_FR.UTF-8 PAIRVEX_LOCALEDIR= "$root/usr/bin/pairvex-cli" hash 2>&1 || true)
[[ $usage == *"Lancez avec --help"* ]] || fail "pairvex-cli is not French under LANG=fr_FR.UTF-8: $usage"
echo "check-deb: $(basename "$deb") holds the programs, desktop entry and icons; depends on $depends"
