#!/usr/bin/env python3
"""Draws the program's icon and writes Pairvex.ico: 48, 32 and 16 pixels, each with 16
colours, 256 colours and 32-bit colour with alpha (nine images).

The artwork is the Linux icons' one source, res/linux/pairvex.svg, drawn at each size by
rsvg-convert (librsvg2-bin) and read back through ImageMagick's convert; the packing into
the icon file is done here. Run it again after changing the artwork:
    python3 res/win32/make_icon.py
"""
import os
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ARTWORK = os.path.join(HERE, "..", "linux", "pairvex.svg")
SIZES = (48, 32, 16)
DEPTHS = (4, 8, 32)

# The 16 colours every display has.
VGA16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
# 6x6x6 colour cube and a ramp of 40 greys.
CUBE256 = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
CUBE256 += [(round(i * 255 / 39),) * 3 for i in range(40)]


def render(size):
    png = subprocess.run(["rsvg-convert", "--width", str(size), "--height", str(size),
                          "--format", "png", ARTWORK], check=True, capture_output=True).stdout
    raw = subprocess.run(["convert", "png:-", "-depth", "8", "rgba:-"], input=png,
                         check=True, capture_output=True).stdout
    assert len(raw) == size * size * 4
    return [tuple(raw[i:i + 4]) for i in range(0, len(raw), 4)]


def nearest(palette, rgb):
    return min(range(len(palette)),
               key=lambda i: sum((a - b) ** 2 for a, b in zip(palette[i], rgb)))


def row_bytes(bits_per_row):
    return (bits_per_row + 31) // 32 * 4


def and_mask(pixels, size):
    out = bytearray()
    stride = row_bytes(size)
    for y in reversed(range(size)):
        row = bytearray(stride)
        for x in range(size):
            if pixels[y * size + x][3] < 128:
                row[x // 8] |= 0x80 >> (x % 8)
        out += row
    return bytes(out)


def image(pixels, size, depth):
    palette = {4: VGA16, 8: CUBE256}.get(depth, [])
    xor = bytearray()
    for y in reversed(range(size)):
        row = bytearray(row_bytes(size * depth))
        for x in range(size):
            r, g, b, a = pixels[y * size + x]
            if depth == 32:
                row[x * 4:x * 4 + 4] = bytes((b, g, r, a))
                continue
            # Transparent pixels are black in the colour part; the mask hides them.
            index = nearest(palette, (r, g, b)) if a >= 128 else 0
            if depth == 8:
                row[x] = index
            else:
                row[x // 2] |= index << (4 if x % 2 == 0 else 0)
        xor += row
    mask = and_mask(pixels, size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, depth, 0,
                         len(xor) + len(mask), 0, 0, len(palette), 0)
    colours = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    return header + colours + bytes(xor) + mask


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "Pairvex.ico")
    images = []
    for size in SIZES:
        pixels = render(size)
        for depth in DEPTHS:
            images.append((size, depth, image(pixels, size, depth)))
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for size, depth, blob in images:
        colours = 16 if depth == 4 else 0
        data += struct.pack("<BBBBHHII", size, size, colours, 0, 1, depth, len(blob), offset)
        offset += len(blob)
        body += blob
    with open(out, "wb") as f:
        f.write(data + body)


if __name__ == "__main__":
    main()
