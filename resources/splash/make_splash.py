#!/usr/bin/env python3
"""Draws the about window's picture (splash.png) and the program's icon (quorix.png): a furnished
corner seen from above at an angle, in flat shapes. The shapes are filled at three times the size
and averaged down. Run it from any folder; it writes beside itself, the same bytes every time."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SS = 3

WALL = (236, 240, 246)
WALL_SIDE = (214, 221, 232)
FLOOR = (196, 170, 136)
FLOOR_LINE = (176, 150, 118)
WOOD_TOP = (226, 184, 130)
WOOD_FRONT = (196, 140, 84)
WOOD_SIDE = (164, 112, 62)
DOOR = (208, 156, 100)
HANDLE = (72, 78, 90)
BLUE = (40, 96, 178)
BLUE_DARK = (28, 66, 128)
WHITE = (255, 255, 255)


def inside(poly, x, y):
    hit = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


class Canvas:
    def __init__(self, width, height, colour):
        self.w, self.h = width * SS, height * SS
        self.width, self.height = width, height
        self.px = [[colour] * self.w for _ in range(self.h)]

    def polygon(self, points, colour):
        poly = [(x * SS, y * SS) for x, y in points]
        y0 = max(0, int(min(p[1] for p in poly)))
        y1 = min(self.h, int(max(p[1] for p in poly)) + 1)
        x0 = max(0, int(min(p[0] for p in poly)))
        x1 = min(self.w, int(max(p[0] for p in poly)) + 1)
        for y in range(y0, y1):
            row = self.px[y]
            for x in range(x0, x1):
                if inside(poly, x + 0.5, y + 0.5):
                    row[x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        self.polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], colour)

    def rows(self):
        out = []
        n = SS * SS
        for y in range(self.height):
            row = bytearray()
            for x in range(self.width):
                r = g = b = 0
                for dy in range(SS):
                    line = self.px[y * SS + dy]
                    for dx in range(SS):
                        c = line[x * SS + dx]
                        r += c[0]
                        g += c[1]
                        b += c[2]
                row += bytes((round(r / n), round(g / n), round(b / n), 255))
            out.append(bytes(row))
        return out


def png(path, width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\0" + row for row in rows)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


def iso(ox, oy, s):
    """A point of the room (x to the right wall, y to the left wall, z up) on the picture."""
    def p(x, y, z):
        return (ox + (x - y) * 0.866 * s, oy + (x + y) * 0.5 * s - z * s)
    return p


def box(c, p, x0, y0, z0, x1, y1, z1, top, front, side):
    # The faces that look at the viewer: top, the front (y = y1) and the side (x = x1).
    c.polygon([p(x0, y0, z1), p(x1, y0, z1), p(x1, y1, z1), p(x0, y1, z1)], top)
    c.polygon([p(x0, y1, z0), p(x1, y1, z0), p(x1, y1, z1), p(x0, y1, z1)], front)
    c.polygon([p(x1, y0, z0), p(x1, y1, z0), p(x1, y1, z1), p(x1, y0, z1)], side)


def room(c, p, size):
    c.polygon([p(0, 0, 0), p(size, 0, 0), p(size, size, 0), p(0, size, 0)], FLOOR)
    for i in range(1, size):
        c.polygon([p(i - 0.02, 0, 0), p(i + 0.02, 0, 0), p(i + 0.02, size, 0), p(i - 0.02, size, 0)], FLOOR_LINE)
    c.polygon([p(0, 0, 0), p(size, 0, 0), p(size, 0, 2.6), p(0, 0, 2.6)], WALL)
    c.polygon([p(0, 0, 0), p(0, size, 0), p(0, size, 2.6), p(0, 0, 2.6)], WALL_SIDE)


def furniture(c, p):
    # A wardrobe against the back wall, with two doors and handles.
    box(c, p, 0.4, 0.0, 0.0, 1.6, 0.6, 2.1, WOOD_TOP, WOOD_FRONT, WOOD_SIDE)
    c.polygon([p(0.47, 0.6, 0.08), p(0.97, 0.6, 0.08), p(0.97, 0.6, 2.02), p(0.47, 0.6, 2.02)], DOOR)
    c.polygon([p(1.03, 0.6, 0.08), p(1.53, 0.6, 0.08), p(1.53, 0.6, 2.02), p(1.03, 0.6, 2.02)], DOOR)
    c.polygon([p(0.9, 0.6, 0.9), p(0.94, 0.6, 0.9), p(0.94, 0.6, 1.2), p(0.9, 0.6, 1.2)], HANDLE)
    c.polygon([p(1.06, 0.6, 0.9), p(1.1, 0.6, 0.9), p(1.1, 0.6, 1.2), p(1.06, 0.6, 1.2)], HANDLE)
    # A chest of drawers along the left wall.
    box(c, p, 0.0, 1.2, 0.0, 0.5, 2.6, 0.8, WOOD_TOP, WOOD_FRONT, WOOD_SIDE)
    for z in (0.27, 0.54):
        c.polygon([p(0.5, 1.25, z - 0.015), p(0.5, 2.55, z - 0.015), p(0.5, 2.55, z + 0.015),
                   p(0.5, 1.25, z + 0.015)], WOOD_FRONT)
    # A low table in the middle.
    box(c, p, 1.6, 1.6, 0.38, 2.6, 2.4, 0.45, WOOD_TOP, WOOD_FRONT, WOOD_SIDE)
    for x, y in ((1.65, 2.35), (2.55, 2.35), (2.55, 1.65)):
        box(c, p, x - 0.04, y - 0.04, 0.0, x + 0.04, y + 0.04, 0.38, WOOD_SIDE, WOOD_FRONT, WOOD_SIDE)


def splash():
    width, height = 640, 330
    c = Canvas(width, height, WHITE)
    c.rect(0, 0, width, 56, BLUE)
    c.rect(0, 56, width, 60, BLUE_DARK)
    p = iso(width / 2, 132, 44)
    room(c, p, 4)
    furniture(c, p)
    png(os.path.join(HERE, "splash.png"), width, height, c.rows())


def icon():
    size = 256
    c = Canvas(size, size, BLUE)
    c.rect(0, 0, size, size, BLUE)
    p = iso(size / 2, 104, 38)
    room(c, p, 3)
    box(c, p, 0.3, 0.0, 0.0, 1.5, 0.6, 2.1, WOOD_TOP, WOOD_FRONT, WOOD_SIDE)
    c.polygon([p(0.85, 0.6, 0.9), p(0.89, 0.6, 0.9), p(0.89, 0.6, 1.2), p(0.85, 0.6, 1.2)], HANDLE)
    c.polygon([p(0.91, 0.6, 0.9), p(0.95, 0.6, 0.9), p(0.95, 0.6, 1.2), p(0.91, 0.6, 1.2)], HANDLE)
    box(c, p, 1.5, 1.5, 0.38, 2.5, 2.3, 0.45, WOOD_TOP, WOOD_FRONT, WOOD_SIDE)
    png(os.path.join(HERE, "quorix.png"), size, size, c.rows())


if __name__ == "__main__":
    splash()
    icon()
