#!/usr/bin/env python3
"""Draws the application icon: a scalable SVG and PNGs in the hicolor sizes.

Run from the repository root: python3 tools/resources/make_app_icon.py
Only the standard library is used; the outputs are committed:
  packaging/icons/hicolor/scalable/apps/tarvo.svg
  packaging/icons/hicolor/NxN/apps/tarvo.png   (the sizes below)
  gui/res/icons/tarvo.png                     (128 px, the window icon)
The PNGs are rasterised here from the same shapes as the SVG, with 4 x 4
samples per pixel, so no SVG renderer is needed.
"""
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
UNIT = 256.0

BLUE = (31, 78, 140)       # the caption bar of the main window
WHITE = (255, 255, 255)
GLASS = (150, 200, 240)
DARK = (40, 40, 48)
HUB = (200, 200, 210)
YELLOW = (237, 245, 72)    # the count label


def rounded(x0, y0, x1, y1, r):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    svg = f'<rect x="{x0}" y="{y0}" width="{x1 - x0}" height="{y1 - y0}" rx="{r}" ry="{r}"'
    return inside, svg


def disc(cx, cy, r):
    return (lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r,
            f'<circle cx="{cx}" cy="{cy}" r="{r}"')


# Painted in order; later shapes cover earlier ones.
SHAPES = [
    (rounded(8, 8, 248, 248, 48), BLUE),
    # The road the feed rolls along.
    (rounded(24, 204, 232, 216, 6), YELLOW),
    # Cargo box, cab, window, chassis.
    (rounded(32, 80, 156, 172, 8), WHITE),
    (rounded(162, 108, 222, 172, 12), WHITE),
    (rounded(174, 118, 208, 142, 4), GLASS),
    (rounded(32, 164, 222, 178, 4), WHITE),
    # Wheels.
    (disc(76, 180, 20), DARK),
    (disc(76, 180, 8), HUB),
    (disc(190, 180, 20), DARK),
    (disc(190, 180, 8), HUB),
    # Arrival marks on the box: new postings coming in.
    (rounded(52, 100, 120, 110, 5), BLUE),
    (rounded(52, 120, 136, 130, 5), BLUE),
    (rounded(52, 140, 104, 150, 5), BLUE),
]


def svg_text():
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">']
    for (_, element), colour in SHAPES:
        out.append(f'  {element} fill="#{colour[0]:02x}{colour[1]:02x}{colour[2]:02x}"/>')
    out.append('</svg>')
    return "\n".join(out) + "\n"


def raster(size, samples=4):
    scale = UNIT / size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * scale
                    y = (py + (sy + 0.5) / samples) * scale
                    colour = None
                    for (inside, _), c in SHAPES:
                        if inside(x, y):
                            colour = c
                    if colour:
                        r += colour[0]
                        g += colour[1]
                        b += colour[2]
                        a += 1
            n = samples * samples
            if a:
                row.append((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def write_png(path, pixels):
    h = len(pixels)
    w = len(pixels[0])
    raw = b"".join(b"\x00" + b"".join(struct.pack("BBBB", *p) for p in row) for row in pixels)

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def main():
    base = os.path.join(ROOT, "packaging", "icons", "hicolor")
    svg = os.path.join(base, "scalable", "apps", "tarvo.svg")
    os.makedirs(os.path.dirname(svg), exist_ok=True)
    with open(svg, "w") as f:
        f.write(svg_text())
    for size in SIZES:
        pixels = raster(size)
        write_png(os.path.join(base, f"{size}x{size}", "apps", "tarvo.png"), pixels)
        if size == 128:
            write_png(os.path.join(ROOT, "gui", "res", "icons", "tarvo.png"), pixels)


if __name__ == "__main__":
    main()
