#!/usr/bin/env python3
"""Draws the credit-level pictures of the detail view kept in gui/res/credit/:
levels 1 to 3 as one to three red hearts, 4 and 5 as one and two blue
diamonds, 6 as a gold crown. Each picture is 48 x 16 pixels, anti-aliased by
sampling every pixel 4 x 4 times.

Run from the repository root: python3 tools/resources/make_credit_icons.py
Only the standard library is used; the outputs are committed.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_resources import RES, write_png  # noqa: E402

WIDTH, HEIGHT, SUB = 48, 16, 4


def heart(x, y):
    # The heart curve (x^2 + y^2 - 1)^3 - x^2 y^3 <= 0 (y up), a little
    # smaller than the unit so that three hearts keep apart.
    x, y = x * 1.22, y * 1.22 + 0.1
    return (x * x + y * y - 1) ** 3 - x * x * y ** 3 <= 0


def diamond(x, y):
    return abs(x) * 0.85 + abs(y) <= 1


def crown(x, y):
    if y < -0.75 or y > 0.95 or abs(x) > 1:
        return False
    if y <= -0.2:
        return True  # the band
    # Three points rising from the band, the middle one highest.
    for cx, top in ((-0.8, 0.7), (0.0, 0.95), (0.8, 0.7)):
        half = 0.42 * (top - y) / (top + 0.2)
        if abs(x - cx) <= half:
            return True
    return False


def draw(shapes):
    """shapes: list of (inside(x, y), centre_x_pixels, fill, edge)."""
    px = []
    for row in range(HEIGHT):
        line = []
        for col in range(WIDTH):
            r = g = b = a = 0.0
            for sy in range(SUB):
                for sx in range(SUB):
                    fx = col + (sx + 0.5) / SUB
                    fy = row + (sy + 0.5) / SUB
                    for inside, cx, fill, edge in shapes:
                        # Shape space: 7 pixels to a unit, y pointing up.
                        x = (fx - cx) / 7.0
                        y = (8.0 - fy) / 7.0
                        if inside(x, y):
                            # A darker rim where the shape shrunk a little no longer covers.
                            core = inside(x * 1.18, y * 1.18 + 0.02)
                            c = fill if core else edge
                            r += c[0]
                            g += c[1]
                            b += c[2]
                            a += 1
                            break
            n = SUB * SUB
            if a == 0:
                line.append((0, 0, 0, 0))
            else:
                line.append((int(r / a), int(g / a), int(b / a), int(255 * a / n)))
        px.append(line)
    return px


RED, RED_EDGE = (235, 40, 60), (150, 10, 30)
BLUE, BLUE_EDGE = (70, 140, 245), (20, 60, 160)
GOLD, GOLD_EDGE = (255, 200, 30), (170, 110, 0)


def main():
    out = os.path.join(RES, "credit")
    os.makedirs(out, exist_ok=True)
    pictures = {
        1: [(heart, 8, RED, RED_EDGE)],
        2: [(heart, 8, RED, RED_EDGE), (heart, 24, RED, RED_EDGE)],
        3: [(heart, 8, RED, RED_EDGE), (heart, 24, RED, RED_EDGE), (heart, 40, RED, RED_EDGE)],
        4: [(diamond, 8, BLUE, BLUE_EDGE)],
        5: [(diamond, 8, BLUE, BLUE_EDGE), (diamond, 24, BLUE, BLUE_EDGE)],
        6: [(crown, 8, GOLD, GOLD_EDGE)],
    }
    for level, shapes in pictures.items():
        write_png(os.path.join(out, "credit%d.png" % level), draw(shapes))


if __name__ == "__main__":
    main()
