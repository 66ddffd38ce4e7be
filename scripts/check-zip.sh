#!/usr/bin/env bash
# Makes the Windows zip of a cross build folder (build/win32 or build/win64) and checks its
# contents: the dialog program and pairvex-cli.exe of the build's width, the README and the
# licence, in one folder named after the zip.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: check-zip.sh BUILD_FOLDER}
fail() { echo "check-zip: $*" >&2; exit 1; }

case $(grep -m1 '^CMAKE_TOOLCHAIN_FILE:' "$build/CMakeCache.txt") in
    *x86_64*) width=win64 program=Pairvex64.exe machine=x86-64 ;;
    *i686*) width=win32 program=Pairvex.exe machine=80386 ;;
    *) fail "$build is not a Windows cross build" ;;
esac
rm -rf "$build/package"
(cd "$build" && cpack -G ZIP -B package >/dev/null)
version=$(grep -m1 '^CMAKE_PROJECT_VERSION:' "$build/CMakeCache.txt" | cut -d= -f2)
top=pairvex-$version-$width
zip=$build/package/$top.zip
[[ -f $zip ]] || fail "no $zip: $(ls "$build/package")"

listed=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
expected=$(printf '%s\n' "$top/LICENSE" "$top/README.md" "$top/$program" "$top/pairvex-cli.exe" | sort)
[[ $listed == "$expected" ]] || fail "$zip holds:
$listed
instead of:
$expected"
unzip -l "$zip"

# The programs are of the build's width, and stripped.
unpacked=$(mktemp -d /tmp/pairvex-zip.XXXXXX)
trap 'rm -rf "$unpacked"' EXIT
unzip -q "$zip" -d "$unpacked"
for exe in "$program" pairvex-cli.exe; do
    description=$(file -b "$unpacked/$top/$exe")
    [[ $description == PE32*"$machine"* ]] || fail "$exe is not for $width: $description"
    [[ $description == *"(stripped"* ]] || fail "$exe is not stripped: $description"
done
cmp -s "$unpacked/$top/LICENSE" LICENSE || fail "the zip's LICENSE differs from LICENSE"
echo "check-zip: $(basename "$zip") holds $program, pairvex-cli.exe, README.md and LICENSE"
