#!/usr/bin/env bash
# Builds and runs every test: the native build, then the 32-bit Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

echo "== native build and tests"
cmake -S . -B build/native -G Ninja -DPAIRVEX_WERROR=ON >/dev/null
cmake --build build/native -j "$jobs"
(cd build/native && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")

echo "== 32-bit Windows build and tests under Wine"
cmake -S . -B build/win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
      -DPAIRVEX_WERROR=ON >/dev/null
cmake --build build/win32 -j "$jobs"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="${WINEPREFIX:-$(mktemp -d /tmp/pairvex-wine.XXXXXX)}"
# Everything Wine does here runs on one virtual display, the prefix's first start included:
# a Wine desktop first made without a display cannot show the dialog tests' windows.
# One server for the whole run: a server that winds down between two test programs can
# drop the next one as it connects ("wine client error ... Connection reset by peer"). A
# server already running is left alone.
xvfb-run -a bash -c '
    set -e
    if wineserver -p 2>/dev/null; then
        trap "wineserver -k >/dev/null 2>&1 || true" EXIT
    fi
    wineboot -i >/dev/null 2>&1 || true
    cd build/win32 && ctest --output-on-failure -j 1'
