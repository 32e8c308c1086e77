#!/usr/bin/env python3
"""Draws the editors' 18 cursors as 32 x 32 PNG files, right-handed and mirrored for the left hand.

Each cursor is an arrow (or a tool shape) with a badge that tells what a press does. The hot spot of
each picture is stored in the file as a text chunk "hotspot" ("x y"). Run it from any folder; it
writes beside itself.
"""
import os
import struct
import zlib

SIZE = 32
HERE = os.path.dirname(os.path.abspath(__file__))

ARROW = [
    "X",
    "XX",
    "X.X",
    "X..X",
    "X...X",
    "X....X",
    "X.....X",
    "X......X",
    "X.......X",
    "X........X",
    "X.....XXXXX",
    "X..X..X",
    "X.X X..X",
    "XX  X..X",
    "X    X..X",
    "     X..X",
    "      XX",
]


class Canvas:
    def __init__(self):
        self.px = [[None] * SIZE for _ in range(SIZE)]

    def put(self, x, y, c):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = c

    def pattern(self, rows, ox, oy):
        for y, row in enumerate(rows):
            for x, ch in enumerate(row):
                if ch == "X":
                    self.put(ox + x, oy + y, "black")
                elif ch == ".":
                    self.put(ox + x, oy + y, "white")

    def line(self, x0, y0, x1, y1, c="black"):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.put(x0, y0, c)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def box(self, x0, y0, x1, y1, fill="white"):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                self.put(x, y, "black" if edge else fill)

    def ring(self, cx, cy, r):
        for y in range(cy - r - 1, cy + r + 2):
            for x in range(cx - r - 1, cx + r + 2):
                d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                if abs(d - r) < 0.6:
                    self.put(x, y, "black")
                elif d < r - 0.5:
                    self.put(x, y, "white")

    def cross(self, cx, cy, r):
        for d in range(-r, r + 1):
            self.put(cx + d, cy, "black")
            self.put(cx, cy + d, "black")

    def arrows4(self, cx, cy, r):
        self.cross(cx, cy, r)
        for d in (1, 2):
            for s in (-1, 1):
                self.put(cx + s * (r - d), cy - d, "black")
                self.put(cx + s * (r - d), cy + d, "black")
                self.put(cx - d, cy + s * (r - d), "black")
                self.put(cx + d, cy + s * (r - d), "black")

    def mirrored(self):
        out = Canvas()
        for y in range(SIZE):
            for x in range(SIZE):
                out.px[y][SIZE - 1 - x] = self.px[y][x]
        return out

    def png(self, hot):
        raw = b""
        colours = {None: (0, 0, 0, 0), "black": (0, 0, 0, 255), "white": (255, 255, 255, 255)}
        for row in self.px:
            raw += b"\0" + b"".join(bytes(colours[c]) for c in row)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"tEXt", b"hotspot\0" + f"{hot[0]} {hot[1]}".encode())
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def arrow_with(badge):
    c = Canvas()
    c.pattern(ARROW, 0, 0)
    if badge:
        badge(c)
    return c, (0, 0)


def flags_badge(flags):
    # The selection modifiers: under (Alt) a second box behind, inside (Ctrl) a dot inside, expand
    # (Shift) a plus.
    def draw(c):
        if flags == 0:
            return
        c.box(16, 16, 27, 27)
        if flags & 1:
            c.box(19, 13, 30, 24, fill=None)
            c.box(16, 16, 27, 27)
        if flags & 2:
            c.box(20, 20, 23, 23, fill="black")
        if flags & 4:
            c.cross(21, 21, 3)
    return draw


def tool(draw, hot):
    c = Canvas()
    draw(c)
    return c, hot


def move(c):
    c.arrows4(15, 15, 12)


def resize(c):
    c.line(4, 4, 26, 26)
    c.line(4, 4, 10, 4); c.line(4, 4, 4, 10)
    c.line(26, 26, 20, 26); c.line(26, 26, 26, 20)


def zoom(c):
    c.ring(12, 12, 9)
    c.line(18, 18, 28, 28); c.line(19, 18, 29, 28)
    c.cross(12, 12, 4)


def rotate(c):
    c.ring(15, 15, 11)
    c.box(13, 13, 17, 17)
    c.line(26, 10, 29, 15); c.line(26, 10, 22, 13)


def zoom_perspective(c):
    c.ring(12, 12, 9)
    c.line(18, 18, 28, 28); c.line(19, 18, 29, 28)
    c.line(8, 12, 16, 12)
    c.line(12, 8, 12, 16)
    c.line(8, 8, 16, 16)


def pan(c):
    c.box(9, 8, 21, 24)
    c.line(9, 8, 9, 3); c.line(13, 8, 13, 2); c.line(17, 8, 17, 2); c.line(21, 8, 21, 4)
    c.arrows4(15, 16, 4)


def insert(c):
    c.pattern(ARROW, 0, 0)
    c.box(16, 18, 30, 28)
    c.cross(23, 23, 3)


def busy(c):
    c.pattern(ARROW, 0, 0)
    c.line(16, 14, 28, 14); c.line(16, 30, 28, 30)
    c.line(17, 15, 27, 29); c.line(27, 15, 17, 29)


def library(c):
    c.pattern(ARROW, 0, 0)
    c.box(14, 16, 30, 30)
    c.box(17, 19, 27, 27, fill="black")


def eyedropper(c):
    c.line(1, 30, 12, 19); c.line(2, 30, 13, 19)
    c.box(12, 13, 18, 19)
    c.box(17, 5, 26, 14, fill="black")


def cursors():
    for flags in range(8):
        yield arrow_with(flags_badge(flags))
    yield tool(move, (15, 15))
    yield tool(resize, (15, 15))
    yield tool(zoom, (12, 12))
    yield tool(rotate, (15, 15))
    yield tool(zoom_perspective, (12, 12))
    yield tool(pan, (15, 16))
    yield tool(insert, (0, 0))
    yield tool(busy, (0, 0))
    yield tool(library, (0, 0))
    yield tool(eyedropper, (1, 30))


def main():
    for offset, (canvas, (hx, hy)) in enumerate(cursors()):
        for hand, picture, x in (("right", canvas, hx), ("left", canvas.mirrored(), SIZE - 1 - hx)):
            name = f"cursor_{hand}_{offset:02d}"
            with open(os.path.join(HERE, name + ".png"), "wb") as out:
                out.write(picture.png((x, hy)))


if __name__ == "__main__":
    main()
