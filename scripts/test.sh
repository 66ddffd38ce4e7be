#!/usr/bin/env bash
# Builds and runs every test: the native build and its package, then the Windows builds
# under Wine. Both Windows widths are always built; their tests run under 64-bit Wine
# always and under 32-bit Wine where the kernel runs 32-bit programs itself
# (scripts/wine-widths.sh; PAIRVEX_WINE_WIDTHS="64" or "32 64" forces the choice).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
widths=$(bash scripts/wine-widths.sh)
ccache=()
if command -v ccache >/dev/null; then ccache=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

echo "== native build and tests"
cmake -S . -B build/native -G Ninja -DPAIRVEX_WERROR=ON "${ccache[@]}" >/dev/null
cmake --build build/native -j "$jobs"
(cd build/native && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")

echo "== Debian package"
bash res/linux/make_icons.sh --check
bash scripts/check-deb.sh build/native

declare -A toolchain=([32]=cmake/mingw-i686.cmake [64]=cmake/mingw-x86_64.cmake)
for width in 32 64; do
    echo "== ${width}-bit Windows build"
    cmake -S . -B "build/win$width" -G Ninja -DCMAKE_TOOLCHAIN_FILE="${toolchain[$width]}" \
          -DPAIRVEX_WERROR=ON "${ccache[@]}" >/dev/null
    cmake --build "build/win$width" -j "$jobs"
    bash scripts/check-zip.sh "build/win$width"
done

# A crash ends its test program at once: no debugger is started to wait for someone.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
prefix_base=${WINEPREFIX:-$(mktemp -d /tmp/pairvex-wine.XXXXXX)}
for width in $widths; do
    echo "== ${width}-bit Windows tests under Wine"
    if [[ $width == 64 ]]; then
        export WINELOADER=/usr/lib/wine/wine64 WINEARCH=win64
    else
        export WINELOADER=/usr/lib/wine/wine WINEARCH=win32
    fi
    # One prefix per width, each made by its own loader.
    export WINEPREFIX="$prefix_base/win$width"
    mkdir -p "$WINEPREFIX"
    # Everything Wine does here runs on one virtual display, the prefix's first start
    # included: a Wine desktop first made without a display cannot show the dialog tests'
    # windows. One server for the whole run: a server that winds down between two test
    # programs can drop the next one as it connects. A server already running is left alone.
    WIDTH=$width xvfb-run -a bash -c '
        set -e
        if wineserver -p 2>/dev/null; then
            trap "wineserver -k >/dev/null 2>&1 || true" EXIT
        fi
        "$WINELOADER" wineboot -i >/dev/null 2>&1 || true
        cd "build/win$WIDTH" && ctest --output-on-failure -j 1'
done
echo "== Windows tests ran under Wine for: $(sed 's/ / and /g; s/\([0-9]\+\)/\1-bit/g' <<<"$widths") (both widths built)"
