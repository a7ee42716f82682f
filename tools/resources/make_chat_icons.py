#!/usr/bin/env python3
"""Draws the chat window's own pictures kept in gui/res/chat/: the font and
colour button, and the partner's online and offline signs. The QQ and
net-phone buttons reuse the feed icons.

Run from the repository root: python3 tools/resources/make_chat_icons.py
Only the standard library is used; the outputs are committed.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_resources import RES, Canvas, write_png  # noqa: E402


def font_button():
    c = Canvas()
    ink = (40, 40, 40)
    # A capital "A" over a red colour bar.
    c.line(3, 11, 7, 1, ink)
    c.line(4, 11, 8, 1, ink)
    c.line(8, 1, 12, 11, ink)
    c.line(7, 1, 11, 11, ink)
    c.line(5, 7, 10, 7, ink)
    c.rect(2, 13, 13, 15, (220, 30, 30))
    return c


def person(head, body):
    c = Canvas()
    c.disc(8, 4.5, 3.2, head)
    c.disc(8, 14, 6, body)
    return c


def main():
    out = os.path.join(RES, "chat")
    os.makedirs(out, exist_ok=True)
    write_png(os.path.join(out, "font.png"), font_button().px)
    write_png(os.path.join(out, "online.png"), person((250, 200, 150), (40, 170, 60)).px)
    write_png(os.path.join(out, "offline.png"), person((190, 190, 190), (150, 150, 150)).px)


if __name__ == "__main__":
    main()
