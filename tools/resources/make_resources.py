#!/usr/bin/env python3
"""Draws the feed icons and synthesises the arrival sounds kept in gui/res/.

Run from the repository root: python3 tools/resources/make_resources.py
Only the standard library is used; the outputs are committed.
"""
import math
import os
import struct
import wave
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RES = os.path.join(ROOT, "gui", "res")


def write_png(path, pixels):
    """pixels: 16 rows of 16 (r, g, b, a) tuples."""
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
    with open(path, "wb") as f:
        f.write(png)


class Canvas:
    def __init__(self):
        self.px = [[(0, 0, 0, 0) for _ in range(16)] for _ in range(16)]

    def set(self, x, y, c):
        if 0 <= x < 16 and 0 <= y < 16:
            self.px[y][x] = c + (255,) if len(c) == 3 else c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.set(x, y0, c)
            self.set(x, y1, c)
        for y in range(y0, y1 + 1):
            self.set(x0, y, c)
            self.set(x1, y, c)

    def disc(self, cx, cy, r, c):
        for y in range(16):
            for x in range(16):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.set(x, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.set(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)


def phone(body, key):
    c = Canvas()
    c.rect(2, 2, 13, 4, body)        # handset
    c.rect(2, 5, 4, 6, body)
    c.rect(11, 5, 13, 6, body)
    c.rect(3, 8, 12, 14, body)       # base
    for y in (9, 11, 13):
        for x in (5, 7, 9, 11):
            c.set(x, y, key)
    return c


def box(body, edge):
    c = Canvas()
    c.rect(2, 5, 13, 14, body)
    c.frame(2, 5, 13, 14, edge)
    c.line(2, 5, 5, 2, edge)
    c.line(13, 5, 10, 2, edge)
    c.line(5, 2, 10, 2, edge)
    c.line(7, 5, 7, 9, edge)
    c.line(8, 5, 8, 9, edge)
    return c


def truck(body, cab, wheel):
    c = Canvas()
    c.rect(1, 4, 9, 11, body)
    c.rect(10, 6, 14, 11, cab)
    c.rect(11, 7, 13, 8, (220, 240, 255))
    c.disc(4, 13, 2, wheel)
    c.disc(12, 13, 2, wheel)
    return c


def bubble(fill, edge):
    c = Canvas()
    c.rect(2, 3, 13, 10, fill)
    c.frame(2, 3, 13, 10, edge)
    c.line(4, 11, 4, 13, edge)
    c.line(4, 13, 7, 11, edge)
    for x in (5, 8, 11):
        c.set(x, 6, (255, 255, 255))
        c.set(x, 7, (255, 255, 255))
    return c


def penguin(body, belly, beak):
    c = Canvas()
    c.disc(8, 9, 6.5, body)
    c.disc(8, 10.5, 4.2, belly)
    c.set(6, 5, (255, 255, 255))
    c.set(10, 5, (255, 255, 255))
    c.rect(7, 7, 9, 7, beak)
    c.rect(4, 14, 6, 15, beak)
    c.rect(10, 14, 12, 15, beak)
    return c


GREY = (150, 150, 150)
LIGHT = (205, 205, 205)

ICONS = [
    phone((30, 150, 60), (255, 255, 255)),            # 0 net phone available
    phone(GREY, LIGHT),                                # 1 no net phone
    box((240, 170, 60), (150, 90, 20)),                # 2 cargo source
    truck((40, 110, 200), (20, 70, 150), (40, 40, 40)),  # 3 other posting (vehicle)
    Canvas(),                                          # 4 unused slot
    bubble((50, 130, 230), (20, 70, 160)),             # 5 member chat available
    penguin((30, 30, 30), (250, 250, 250), (250, 170, 20)),  # 6 QQ available
    penguin(GREY, LIGHT, (200, 200, 200)),             # 7 no QQ
    bubble(LIGHT, GREY),                               # 8 member chat not available
]


def write_wav(path, notes, rate=22050):
    """notes: list of (frequency Hz, seconds); a soft bell-like envelope each."""
    frames = bytearray()
    for freq, secs in notes:
        n = int(rate * secs)
        for i in range(n):
            t = i / rate
            env = math.exp(-5.0 * t / secs) * min(1.0, i / (rate * 0.005))
            s = 0.45 * env * (math.sin(2 * math.pi * freq * t) + 0.3 * math.sin(4 * math.pi * freq * t))
            frames += struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def main():
    os.makedirs(os.path.join(RES, "icons"), exist_ok=True)
    os.makedirs(os.path.join(RES, "sounds"), exist_ok=True)
    for i, canvas in enumerate(ICONS):
        write_png(os.path.join(RES, "icons", "feed%d.png" % i), canvas.px)
    write_wav(os.path.join(RES, "sounds", "STOCK.wav"), [(880, 0.12), (1175, 0.18)])
    write_wav(os.path.join(RES, "sounds", "CAR.wav"), [(660, 0.12), (523, 0.18)])
    write_wav(os.path.join(RES, "sounds", "QQMSG.wav"), [(988, 0.08), (988, 0.08), (1319, 0.16)])


if __name__ == "__main__":
    main()
