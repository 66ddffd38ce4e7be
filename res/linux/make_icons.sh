#!/usr/bin/env bash
# Draws the program's icon at every size Linux desktops look for, from its one source,
# pairvex.svg: icons/pairvex-<size>.png at 16, 24, 32, 48, 64, 128 and 256 pixels (the Qt
# resources take 16, 32 and 48; the package installs them all, and the SVG as the scalable
# one). Needs rsvg-convert (librsvg2-bin). Run it again after changing the artwork:
#     bash res/linux/make_icons.sh
# With --check it draws into a scratch folder and fails when a committed PNG differs from
# what the SVG gives (ImageMagick's compare, pixel by pixel), so the two cannot drift apart.
set -euo pipefail
cd "$(dirname "$0")"
sizes=(16 24 32 48 64 128 256)

draw() {
    local out=$1 size
    for size in "${sizes[@]}"; do
        rsvg-convert --width "$size" --height "$size" --format png pairvex.svg \
            --output "$out/pairvex-$size.png"
    done
}

if [[ ${1:-} == --check ]]; then
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    draw "$tmp"
    status=0
    for size in "${sizes[@]}"; do
        file=icons/pairvex-$size.png
        if [[ ! -f $file ]]; then
            echo "make_icons: $file is missing; run bash res/linux/make_icons.sh" >&2
            status=1
            continue
        fi
        # compare prints the count of differing pixels on stderr and exits 1 when any differ.
        differing=$(compare -metric AE "$file" "$tmp/pairvex-$size.png" null: 2>&1) || true
        if [[ $differing != 0 ]]; then
            echo "make_icons: $file differs from pairvex.svg ($differing pixels); run bash res/linux/make_icons.sh" >&2
            status=1
        fi
    done
    exit "$status"
fi

mkdir -p icons
draw icons
