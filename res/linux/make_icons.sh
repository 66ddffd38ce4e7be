#!/usr/bin/env bash
# Draws the program's icon for Linux desktops: icons/pairvex-16.png, -32.png and -48.png.
# The artwork matches the Windows icon: two sheets of paper with the same lines of text and
# a round badge with an equals sign (two files, one content). It is drawn large and scaled
# down per size. Needs ImageMagick's convert. Run it again after changing the artwork:
#     bash res/linux/make_icons.sh
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

convert -size 256x256 xc:none \
    -stroke '#1f3f66' -strokewidth 8 \
    -fill '#9cc3ea' -draw 'roundrectangle 86,14 226,190 14,14' \
    -fill '#ffffff' -draw 'roundrectangle 30,62 170,238 14,14' \
    -stroke none -fill '#1f3f66' \
    -draw 'rectangle 118,40 200,52' -draw 'rectangle 118,68 200,80' \
    -draw 'rectangle 56,92 144,106' -draw 'rectangle 56,124 144,138' \
    -draw 'rectangle 56,156 116,170' \
    -stroke '#145a1e' -strokewidth 8 -fill '#3cb44b' \
    -draw 'circle 178,190 178,244' \
    -stroke none -fill '#ffffff' \
    -draw 'rectangle 152,170 204,182' -draw 'rectangle 152,198 204,210' \
    "$tmp/big.png"

for size in 16 32 48; do
    # No date chunks, so the same artwork gives the same bytes.
    convert "$tmp/big.png" -filter Lanczos -resize "${size}x${size}" -depth 8 \
        -define png:exclude-chunks=date,time -strip "PNG32:icons/pairvex-$size.png"
done
