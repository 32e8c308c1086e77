#!/usr/bin/env python3
"""Draws the main window's action pictures as 16 x 16 PNG files, one file per picture.

Every picture is made of a few shapes in one palette, drawn at four times the size and averaged
down, so that slanted edges stay smooth while straight ones stay on the pixel grid. Coordinates
are in pixels of the final picture (0..16, y down). Run it from any folder; it writes beside itself.
"""
import math
import os
import struct
import zlib

SIZE = 16
SS = 4
HERE = os.path.dirname(os.path.abspath(__file__))

# The palette.
INK = (38, 50, 66)  # outlines
BLUE = (46, 110, 196)
LIGHT = (198, 220, 246)
PAPER = (255, 255, 255)
SHADE = (150, 162, 176)
GREY = (110, 122, 136)
ORANGE = (232, 140, 38)
YELLOW = (250, 212, 80)
GREEN = (52, 156, 74)
RED = (206, 52, 52)
WOOD = (196, 134, 72)


class Picture:
    def __init__(self):
        n = SIZE * SS
        self.px = [[(0.0, 0.0, 0.0, 0.0)] * n for _ in range(n)]

    def _cover(self, inside, box, colour, alpha=1.0):
        x0, y0, x1, y1 = box
        n = SIZE * SS
        a0 = max(0, int(math.floor(x0 * SS)))
        a1 = min(n, int(math.ceil(x1 * SS)))
        b0 = max(0, int(math.floor(y0 * SS)))
        b1 = min(n, int(math.ceil(y1 * SS)))
        r, g, b = (c / 255.0 for c in colour)
        for j in range(b0, b1):
            y = (j + 0.5) / SS
            row = self.px[j]
            for i in range(a0, a1):
                x = (i + 0.5) / SS
                if inside(x, y):
                    pr, pg, pb, pa = row[i]
                    k = 1.0 - alpha
                    row[i] = (r * alpha + pr * k, g * alpha + pg * k, b * alpha + pb * k, alpha + pa * k)

    # Shapes.
    def poly(self, points, colour, alpha=1.0):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]

        def inside(x, y):
            hit = False
            m = len(points)
            for k in range(m):
                ax, ay = points[k]
                bx, by = points[(k + 1) % m]
                if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                    hit = not hit
            return hit

        self._cover(inside, (min(xs), min(ys), max(xs), max(ys)), colour, alpha)

    def rect(self, x0, y0, x1, y1, colour, alpha=1.0):
        self.poly([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], colour, alpha)

    def box(self, x0, y0, x1, y1, fill, outline=INK):
        """A filled rectangle with a one-pixel outline inside its bounds."""
        self.rect(x0, y0, x1, y1, outline)
        if x1 - x0 > 2 and y1 - y0 > 2:
            self.rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill)

    def line(self, x0, y0, x1, y1, colour, width=1.0, alpha=1.0):
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy or 1e-9
        h = width / 2.0

        def inside(x, y):
            t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
            ex, ey = x0 + t * dx - x, y0 + t * dy - y
            return ex * ex + ey * ey <= h * h

        self._cover(inside, (min(x0, x1) - h, min(y0, y1) - h, max(x0, x1) + h, max(y0, y1) + h), colour, alpha)

    def polyline(self, points, colour, width=1.0):
        for a, b in zip(points, points[1:]):
            self.line(a[0], a[1], b[0], b[1], colour, width)

    def dashed(self, x0, y0, x1, y1, colour, dash=2.0, gap=1.0):
        length = math.hypot(x1 - x0, y1 - y0)
        t = 0.0
        while t < length:
            e = min(length, t + dash)
            self.line(x0 + (x1 - x0) * t / length, y0 + (y1 - y0) * t / length,
                      x0 + (x1 - x0) * e / length, y0 + (y1 - y0) * e / length, colour)
            t = e + gap

    def disc(self, cx, cy, r, colour, alpha=1.0):
        self._cover(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, (cx - r, cy - r, cx + r, cy + r),
                    colour, alpha)

    def ellipse(self, cx, cy, rx, ry, colour, alpha=1.0):
        self._cover(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0,
                    (cx - rx, cy - ry, cx + rx, cy + ry), colour, alpha)

    def ring(self, cx, cy, r, width, colour, start=0.0, end=360.0):
        """A circle's outline, or its arc from start to end degrees (0 right, counter-clockwise)."""
        inner, outer = r - width / 2.0, r + width / 2.0
        full = end - start >= 360.0

        def inside(x, y):
            d2 = (x - cx) ** 2 + (y - cy) ** 2
            if not inner * inner <= d2 <= outer * outer:
                return False
            if full:
                return True
            a = math.degrees(math.atan2(cy - y, x - cx)) % 360.0
            return (a - start) % 360.0 <= (end - start)

        self._cover(inside, (cx - outer, cy - outer, cx + outer, cy + outer), colour)

    def head(self, x, y, angle, colour, size=3.5):
        """An arrow head with its tip at (x, y) pointing at angle degrees (0 right, 90 up)."""
        a = math.radians(angle)
        ux, uy = math.cos(a), -math.sin(a)
        bx, by = x - ux * size, y - uy * size
        px, py = -uy * size * 0.6, ux * size * 0.6
        self.poly([(x, y), (bx + px, by + py), (bx - px, by - py)], colour)

    def arrow(self, x0, y0, x1, y1, colour, width=1.6, size=3.5):
        angle = math.degrees(math.atan2(y0 - y1, x1 - x0))
        a = math.radians(angle)
        self.line(x0, y0, x1 - math.cos(a) * size * 0.7, y1 + math.sin(a) * size * 0.7, colour, width)
        self.head(x1, y1, angle, colour, size)

    def arc_arrow(self, cx, cy, r, start, end, colour, width=1.6, size=3.6):
        """An arc from start to end degrees with a head at its end; end < start turns clockwise."""
        lo, hi = (start, end) if end > start else (end, start)
        self.ring(cx, cy, r, width, colour, lo, hi)
        e = math.radians(end)
        tip = (cx + r * math.cos(e), cy - r * math.sin(e))
        tangent = end + (90 if end > start else -90)
        self.head(tip[0] + math.cos(math.radians(tangent)) * size * 0.5,
                  tip[1] - math.sin(math.radians(tangent)) * size * 0.5, tangent, colour, size)

    def save(self, name):
        raw = bytearray()
        for y in range(SIZE):
            raw.append(0)
            for x in range(SIZE):
                r = g = b = a = 0.0
                for j in range(SS):
                    for i in range(SS):
                        pr, pg, pb, pa = self.px[y * SS + j][x * SS + i]
                        r += pr
                        g += pg
                        b += pb
                        a += pa
                k = SS * SS
                if a > 0:
                    raw += bytes((round(255 * r / a), round(255 * g / a), round(255 * b / a), round(255 * a / k)))
                else:
                    raw += bytes(4)

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
        with open(os.path.join(HERE, name + ".png"), "wb") as out:
            out.write(png)


# ------------------------------------------------------------------------------------------------
# Shared parts.

def page(p, x0=3, y0=1, x1=13, y1=15, fold=3):
    p.poly([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)], INK)
    p.poly([(x0 + 1, y0 + 1), (x1 - fold - 0.4, y0 + 1), (x1 - 1, y0 + fold + 0.4), (x1 - 1, y1 - 1),
            (x0 + 1, y1 - 1)], PAPER)
    p.poly([(x1 - fold, y0), (x1, y0 + fold), (x1 - fold, y0 + fold)], SHADE)


def text_lines(p, x0, x1, ys, colour=SHADE):
    for y in ys:
        p.rect(x0, y, x1, y + 1, colour)


def cube(p, x=2, y=2, s=9, d=4, front=LIGHT, top=PAPER, side=SHADE, edges=INK, width=1.0):
    """A cube seen from the front-right-top: front face square s, depth d."""
    f = [(x, y + d), (x + s, y + d), (x + s, y + d + s), (x, y + d + s)]
    t = [(x, y + d), (x + d, y), (x + d + s, y), (x + s, y + d)]
    r = [(x + s, y + d), (x + d + s, y), (x + d + s, y + s), (x + s, y + d + s)]
    if front:
        p.poly(f, front)
    if top:
        p.poly(t, top)
    if side:
        p.poly(r, side)
    if edges:
        h = 0.5
        p.polyline([(x + h, y + d + h), (x + h, y + d + s - h), (x + s - h, y + d + s - h), (x + s - h, y + d + h),
                    (x + h, y + d + h), (x + d + h, y + h), (x + d + s - h, y + h), (x + d + s - h, y + s - h),
                    (x + s - h, y + d + s - h)], edges, width)
        p.line(x + s - h, y + d + h, x + d + s - h, y + h, edges, width)


def magnifier(p, cx=6.5, cy=6.5, r=4.2, glass=LIGHT):
    p.disc(cx, cy, r, glass)
    p.ring(cx, cy, r, 1.5, INK)
    p.line(cx + r * 0.75, cy + r * 0.75, 14.2, 14.2, INK, 2.6)


def eye(p, cx=8, cy=8, open_=True):
    p.poly([(cx - 7, cy), (cx - 3.5, cy - 4), (cx + 3.5, cy - 4), (cx + 7, cy), (cx + 3.5, cy + 4),
            (cx - 3.5, cy + 4)], INK)
    p.poly([(cx - 5.6, cy), (cx - 2.9, cy - 2.9), (cx + 2.9, cy - 2.9), (cx + 5.6, cy), (cx + 2.9, cy + 2.9),
            (cx - 2.9, cy + 2.9)], PAPER)
    p.disc(cx, cy, 2.4, BLUE)
    p.disc(cx, cy, 1.0, INK)
    if not open_:
        p.line(2.5, 14, 13.5, 2, PAPER, 3.0)
        p.line(2.5, 14, 13.5, 2, RED, 1.6)


def inset(points, d):
    """The polygon moved inwards by d on every edge (points clockwise on the screen)."""
    m = len(points)
    lines = []
    for k in range(m):
        (ax, ay), (bx, by) = points[k], points[(k + 1) % m]
        length = math.hypot(bx - ax, by - ay)
        nx, ny = -(by - ay) / length * d, (bx - ax) / length * d
        lines.append(((ax + nx, ay + ny), (bx + nx, by + ny)))
    out = []
    for k in range(m):
        (p1, p2), (p3, p4) = lines[k - 1], lines[k]
        d1 = (p2[0] - p1[0], p2[1] - p1[1])
        d2 = (p4[0] - p3[0], p4[1] - p3[1])
        den = d1[0] * d2[1] - d1[1] * d2[0]
        t = ((p3[0] - p1[0]) * d2[1] - (p3[1] - p1[1]) * d2[0]) / den
        out.append((p1[0] + t * d1[0], p1[1] + t * d1[1]))
    return out


def cursor(p, x=3, y=1, scale=1.0, fill=PAPER):
    shape = [(0, 0), (9, 9), (5.4, 9), (7.6, 13.4), (5.6, 14.4), (3.4, 10), (0, 13)]
    pts = [(x + u * scale, y + v * scale) for u, v in shape]
    p.poly(pts, INK)
    p.poly(inset(pts, 1.05), fill)


def plus(p, cx, cy, colour=GREEN, r=3.0, w=2.0):
    p.rect(cx - r, cy - w / 2, cx + r, cy + w / 2, colour)
    p.rect(cx - w / 2, cy - r, cx + w / 2, cy + r, colour)


def badge_plus(p, cx=12, cy=12):
    p.disc(cx, cy, 4, PAPER)
    plus(p, cx, cy)


def dimension_h(p, x0, x1, y, colour=RED, ticks=3):
    p.rect(x0, y - ticks, x0 + 1, y + ticks + 1, INK)
    p.rect(x1 - 1, y - ticks, x1, y + ticks + 1, INK)
    p.line(x0 + 2, y + 0.5, x1 - 2, y + 0.5, colour, 1.0)
    p.head(x0 + 1, y + 0.5, 180, colour, 3.0)
    p.head(x1 - 1, y + 0.5, 0, colour, 3.0)


def dimension_v(p, x, y0, y1, colour=RED, ticks=3):
    p.rect(x - ticks, y0, x + ticks + 1, y0 + 1, INK)
    p.rect(x - ticks, y1 - 1, x + ticks + 1, y1, INK)
    p.line(x + 0.5, y0 + 2, x + 0.5, y1 - 2, colour, 1.0)
    p.head(x + 0.5, y0 + 1, 90, colour, 3.0)
    p.head(x + 0.5, y1 - 1, 270, colour, 3.0)


def axes(p, ox, oy, length, colours=(RED, GREEN, BLUE)):
    p.arrow(ox, oy, ox + length, oy, colours[0], 1.3, 3.0)
    p.arrow(ox, oy, ox, oy - length, colours[1], 1.3, 3.0)
    d = length * 0.62
    p.arrow(ox, oy, ox - d, oy + d, colours[2], 1.3, 3.0)


# ------------------------------------------------------------------------------------------------
# The moves, alignments, distances and distributions share one layout turned to their axis: u runs
# along the axis (positive: right, up, back), v across it; back is drawn up and to the right.

class Axis:
    def __init__(self, axis):
        self.axis = axis

    def at(self, u, v):
        if self.axis == "x":
            return (8 + u, 8 - v)
        if self.axis == "y":
            return (8 + v, 8 - u)
        return (8 + v * 0.7 + u * 0.4, 8 - u * 0.9)

    def rect(self, p, u0, v0, u1, v1, colour):
        p.poly([self.at(u0, v0), self.at(u1, v0), self.at(u1, v1), self.at(u0, v1)], colour)

    def box(self, p, u0, v0, u1, v1, fill):
        self.rect(p, u0, v0, u1, v1, INK)
        self.rect(p, u0 + 1, v0 + 1, u1 - 1, v1 - 1, fill)

    def line(self, p, u0, v0, u1, v1, colour, width=1.0):
        a, b = self.at(u0, v0), self.at(u1, v1)
        p.line(a[0], a[1], b[0], b[1], colour, width)

    def arrow(self, p, u0, v0, u1, v1, colour, width=1.6, size=3.4):
        a, b = self.at(u0, v0), self.at(u1, v1)
        p.arrow(a[0], a[1], b[0], b[1], colour, width, size)


SIDES = {1: ("x", -1), 2: ("x", 0), 3: ("x", 1), 4: ("y", -1), 5: ("y", 0), 6: ("y", 1), 7: ("z", 1),
         8: ("z", 0), 9: ("z", -1)}


def draw_move(p, code):
    """A box pushed to the wall of its side; the moves to the centre show the alignment to it."""
    axis, s = SIDES[code]
    a = Axis(axis)
    span = 7 if axis != "z" else 5
    a.rect(p, s * 7, -span, s * 8, span, INK)
    lo, hi = (2, 7) if s > 0 else (-7, -2)
    a.box(p, lo, -span + 1, hi, -span + 6, LIGHT)
    a.arrow(p, -s * 7, 3, s * 6.5, 3, BLUE, 1.6, 3.6)


def draw_align(p, code):
    axis, side = SIDES[code]
    a = Axis(axis)
    if side == 0:
        a.line(p, 0, -7.5, 0, 7.5, RED, 1.0)
        a.box(p, -5, 2, 5, 6, LIGHT)
        a.box(p, -3, -5, 3, -1, BLUE)
        return
    s = side
    edge = s * 6.5
    a.rect(p, edge - 0.5, -7.5, edge + 0.5, 7.5, RED)
    if s > 0:
        a.box(p, -4, 2, 6, 6, LIGHT)
        a.box(p, 0, -5, 6, -1, BLUE)
    else:
        a.box(p, -6, 2, 4, 6, LIGHT)
        a.box(p, -6, -5, 0, -1, BLUE)


def draw_distance(p, code):
    """Three boxes whose marked sides (or centres) stand at equal steps along the axis."""
    axis, side = SIDES[code]
    a = Axis(axis)
    spans = [(-7.5, -4.5), (-2, 2), (3.5, 7.5)]
    heights = [(-1, 5), (-4, 5), (0, 5)]
    for (u0, u1), (v0, v1) in zip(spans, heights):
        a.box(p, u0, v0, u1, v1, LIGHT)
    marks = []
    for (u0, u1) in spans:
        marks.append({-1: u0, 0: (u0 + u1) / 2, 1: u1}[side])
    for m in marks:
        a.line(p, m, -7.5, m, -5, RED, 1.2)
    for m0, m1 in zip(marks, marks[1:]):
        a.line(p, m0 + 0.6, -6.25, m1 - 0.6, -6.25, RED, 1.0)


def draw_distribute(p, axis):
    a = Axis(axis)
    for u0, u1 in [(-7.5, -4.5), (-1.5, 1.5), (4.5, 7.5)]:
        a.box(p, u0, -2, u1, 5, LIGHT)
    for u0, u1 in [(-4.5, -1.5), (1.5, 4.5)]:
        a.line(p, u0 + 0.3, -5, u1 - 0.3, -5, RED, 1.0)
        a.rect(p, u0 - 0.5, -7, u0 + 0.5, -3, INK)
        a.rect(p, u1 - 0.5, -7, u1 + 0.5, -3, INK)


# ------------------------------------------------------------------------------------------------
# The pictures, by file name.

def file_new(p):
    page(p)
    p.disc(12, 12, 3.6, PAPER)
    plus(p, 12, 12, ORANGE, 2.8, 1.8)


def file_open(p):
    p.poly([(1, 3), (6, 3), (7, 5), (13, 5), (13, 14), (1, 14)], INK)
    p.poly([(2, 4), (5.4, 4), (6.4, 6), (12, 6), (12, 13), (2, 13)], (222, 170, 60))
    p.poly([(3.5, 8), (15.5, 8), (13, 14), (1, 14)], INK)
    p.poly([(4.2, 9), (14.1, 9), (12.3, 13), (2.4, 13)], YELLOW)


def file_save(p):
    p.poly([(1, 1), (13, 1), (15, 3), (15, 15), (1, 15)], INK)
    p.poly([(2, 2), (12.6, 2), (14, 3.4), (14, 14), (2, 14)], BLUE)
    p.rect(4, 2, 12, 7, PAPER)
    p.rect(9, 3, 11, 6, INK)
    p.rect(4, 9, 12, 14, LIGHT)
    text_lines(p, 5, 11, [10.5, 12], SHADE)


def file_info(p):
    page(p, 2, 1, 12, 15)
    text_lines(p, 4, 9, [5, 7, 9])
    p.disc(11.5, 11.5, 4.2, BLUE)
    p.rect(10.8, 10.3, 12.2, 14.2, PAPER)
    p.rect(10.8, 8, 12.2, 9.4, PAPER)


def file_print(p):
    p.box(4, 1, 12, 7, PAPER)
    p.box(1, 6, 15, 12, SHADE)
    p.rect(2, 7, 14, 8, PAPER, 0.6)
    p.disc(12.5, 9.5, 0.9, GREEN)
    p.box(4, 10, 12, 15, PAPER)
    text_lines(p, 5, 11, [12], SHADE)


def file_print_preview(p):
    page(p, 1, 1, 11, 15)
    text_lines(p, 3, 8, [4, 6])
    p.disc(10, 10, 3.3, LIGHT)
    p.ring(10, 10, 3.3, 1.4, INK)
    p.line(12.4, 12.4, 15, 15, INK, 2.4)


def edit_cut(p):
    p.ring(4.5, 12, 2.4, 1.4, INK)
    p.ring(11.5, 12, 2.4, 1.4, INK)
    p.line(6, 10, 11.5, 1.5, GREY, 1.8)
    p.line(10, 10, 4.5, 1.5, GREY, 1.8)
    p.disc(8, 7.6, 0.9, INK)


def edit_copy(p):
    page(p, 1, 1, 10, 11, 2)
    text_lines(p, 3, 7, [4, 6, 8])
    page(p, 6, 5, 15, 15, 2)
    text_lines(p, 8, 12, [8, 10, 12])


def edit_paste(p):
    p.box(2, 2, 12, 15, WOOD)
    p.box(5, 1, 9, 4, SHADE)
    page(p, 6, 6, 15, 15, 2)
    text_lines(p, 8, 12, [9, 11, 13])


def edit_delete(p):
    p.line(3, 3, 13, 13, RED, 2.8)
    p.line(13, 3, 3, 13, RED, 2.8)


def edit_undo(p):
    p.arc_arrow(8.5, 9, 5, -60, 160, BLUE, 2.0, 4.4)


def edit_redo(p):
    p.arc_arrow(7.5, 9, 5, 240, 20, BLUE, 2.0, 4.4)


def element_properties(p):
    p.box(1, 1, 15, 15, PAPER)
    p.rect(1, 1, 15, 4, BLUE)
    for y in (6, 9, 12):
        p.rect(3, y, 6, y + 1.5, SHADE)
        p.rect(8, y, 13, y + 1.5, LIGHT)
        p.rect(7, y - 0.5, 7.8, y + 2, SHADE, 0.7)


def tools_options(p):
    teeth = 8
    pts = []
    for k in range(teeth * 4):
        a = math.radians(k * 360.0 / (teeth * 4) + 360.0 / (teeth * 8))
        r = 7.2 if (k % 4) in (0, 1) else 5.2
        pts.append((8 + r * math.cos(a), 8 - r * math.sin(a)))
    p.poly(pts, INK)
    p.disc(8, 8, 4.3, GREY)
    p.disc(8, 8, 2.2, PAPER)


def tools_library(p):
    p.box(1, 3, 5, 15, BLUE)
    p.box(5, 1, 9, 15, GREEN)
    p.rect(6, 4, 8, 5, PAPER)
    p.poly([(9.5, 4.5), (12.5, 3.5), (15.5, 14), (12.5, 15)], INK)
    p.poly([(10.4, 5.3), (12, 4.8), (14.6, 13.6), (13, 14.1)], ORANGE)
    p.rect(2, 6, 4, 7, PAPER)


def tools_finder(p):
    cube(p, 1, 1, 7, 3, edges=INK)
    p.disc(10, 10, 3.3, LIGHT, 0.85)
    p.ring(10, 10, 3.3, 1.4, INK)
    p.line(12.4, 12.4, 15, 15, INK, 2.4)


def tools_structure(p):
    p.box(1, 1, 7, 5, BLUE)
    p.rect(3.5, 5, 4.5, 13, INK)
    p.rect(4, 7.5, 9, 8.5, INK)
    p.rect(4, 11.5, 9, 12.5, INK)
    p.box(9, 6, 15, 10, LIGHT)
    p.box(9, 10, 15, 14, LIGHT)


def tools_dimensions(p):
    p.box(1, 1, 15, 15, PAPER)
    dimension_h(p, 3, 13, 5, RED, 2)
    text_lines(p, 3, 13, [9, 12])


def tools_illumination(p):
    p.disc(8, 6.5, 5.2, INK)
    p.disc(8, 6.5, 4.0, YELLOW)
    p.disc(6.6, 5.0, 1.3, PAPER, 0.8)
    p.rect(5.5, 10, 10.5, 13, INK)
    p.rect(6.5, 10.5, 9.5, 11.4, SHADE)
    p.rect(6.5, 12, 9.5, 12.6, SHADE)
    p.rect(6.5, 13, 9.5, 15, INK)


def tools_prices(p):
    p.poly([(1, 7.5), (7.5, 1), (15, 1), (15, 8.5), (8.5, 15)], INK)
    p.poly([(2.5, 7.5), (8, 2), (14, 2), (14, 8), (8.5, 13.5)], ORANGE)
    p.disc(11.3, 4.7, 1.5, PAPER)


def tools_reports(p):
    page(p, 2, 1, 14, 15)
    p.rect(4, 9, 6, 13, BLUE)
    p.rect(7, 6, 9, 13, GREEN)
    p.rect(10, 8, 12, 13, ORANGE)
    p.rect(4, 13, 12, 14, INK)


# View pictures.

def view_wireframe(p):
    cube(p, 1.5, 1.5, 9, 4, front=None, top=None, side=None, edges=BLUE)
    p.dashed(1.5 + 4.5, 1.5 + 0.5, 1.5 + 4.5, 10.5, SHADE, 1.5, 1)
    p.dashed(1.5 + 4.5, 10.5, 14.5, 10.5, SHADE, 1.5, 1)
    p.line(6, 10.5, 2, 14.5, SHADE, 1.0)


def view_white(p):
    cube(p, 1.5, 1.5, 9, 4, front=PAPER, top=PAPER, side=(232, 236, 240), edges=GREY)


def view_colors(p):
    cube(p, 1.5, 1.5, 9, 4, front=BLUE, top=LIGHT, side=(30, 74, 140), edges=None)


def view_textures(p):
    cube(p, 1.5, 1.5, 9, 4, front=WOOD, top=(226, 180, 124), side=(150, 96, 48), edges=None)
    for y in (8, 11, 14):
        p.line(1.5, y, 10.5, y - 1, (150, 96, 48), 0.8)
    p.line(5.0, 3.5, 12.5, 3.0, (190, 130, 70), 0.7)


def view_lines(p):
    cube(p, 1.5, 1.5, 9, 4, front=LIGHT, top=PAPER, side=SHADE, edges=INK, width=1.6)


def view_transparent(p):
    p.box(1, 1, 10, 10, BLUE)
    p.rect(6, 6, 15, 15, INK, 0.8)
    p.rect(7, 7, 14, 14, LIGHT, 0.55)


def view_shaded(p):
    p.ellipse(8.5, 13.5, 6, 2, SHADE, 0.7)
    p.disc(7.5, 7, 6, (30, 74, 140))
    p.disc(6.8, 6.2, 4.8, BLUE)
    p.disc(5.8, 5.0, 2.6, (120, 170, 228))
    p.disc(5.2, 4.4, 1.0, PAPER)


def view_antialias(p):
    for k in range(5):
        p.rect(1 + k * 2.5, 13 - k * 2.5, 3.5 + k * 2.5, 15 - k * 2.5, SHADE)
    p.line(2, 11.5, 11, 2.5, BLUE, 2.0)


def view_reflections(p):
    p.rect(0, 10, 16, 16, LIGHT)
    p.rect(0, 10, 16, 11, SHADE)
    p.disc(8, 5.5, 4.5, BLUE)
    p.disc(6.7, 4.2, 1.5, PAPER, 0.9)
    p.ellipse(8, 13.5, 4.5, 2.2, BLUE, 0.4)


def view_shadow_map(p):
    p.disc(12.5, 3.5, 2.5, YELLOW)
    p.ring(12.5, 3.5, 2.5, 1.0, ORANGE)
    p.poly([(1, 13), (8, 13), (14, 16), (7, 16)], SHADE, 0.8)
    cube(p, 1, 5, 7, 3, front=WOOD, top=(226, 180, 124), side=(150, 96, 48), edges=None)


def view_labels(p):
    p.poly([(1, 3), (12, 3), (15, 7.5), (12, 12), (1, 12)], INK)
    p.poly([(2, 4), (11.5, 4), (13.8, 7.5), (11.5, 11), (2, 11)], YELLOW)
    text_lines(p, 4, 10, [6, 8.5], INK)


def view_dimensions(p):
    p.box(2, 8, 14, 15, LIGHT)
    dimension_h(p, 2, 14, 3.5, RED, 2.5)


def view_grid(p):
    for k in (1, 5.5, 10, 14.5):
        p.rect(k - 0.5, 1, k + 0.5, 15, GREY)
        p.rect(1, k - 0.5, 15, k + 0.5, GREY)


def view_hidden(p):
    for x0, y0, x1, y1 in [(1.5, 1.5, 10.5, 1.5), (10.5, 1.5, 10.5, 10.5), (10.5, 10.5, 1.5, 10.5),
                           (1.5, 10.5, 1.5, 1.5)]:
        p.dashed(x0, y0, x1, y1, GREY, 2, 1.5)
    p.box(6, 6, 15, 15, LIGHT)


def view_axes_none(p):
    axes(p, 6, 10, 8.5, (SHADE, SHADE, SHADE))
    p.line(3, 3, 13, 13, PAPER, 3.2)
    p.line(3, 3, 13, 13, RED, 1.6)


def view_axes_object(p):
    cube(p, 1, 4, 8, 3, edges=GREY)
    axes(p, 5, 11, 8)


def view_axes_scene(p):
    p.poly([(0, 12), (9, 12), (16, 16), (6, 16)], LIGHT)
    axes(p, 6, 10, 9)


def view_snap(p):
    for k in (2, 6, 10, 14):
        for j in (2, 6, 10, 14):
            p.rect(k - 0.5, j - 0.5, k + 0.5, j + 0.5, GREY)
    p.ring(8, 8, 4.2, 2.6, RED, 180, 360)
    p.rect(2.5, 4, 5.1, 8.2, RED)
    p.rect(10.9, 4, 13.5, 8.2, RED)
    p.rect(2.5, 3, 5.1, 5, SHADE)
    p.rect(10.9, 3, 13.5, 5, SHADE)


def view_autocenter(p):
    p.ring(8, 8, 5.5, 1.4, BLUE)
    p.ring(8, 8, 2, 1.4, BLUE)
    for x0, y0, x1, y1 in [(8, 0, 8, 4.5), (8, 11.5, 8, 16), (0, 8, 4.5, 8), (11.5, 8, 16, 8)]:
        p.line(x0, y0, x1, y1, INK, 1.2)


def view_zoom_in(p):
    magnifier(p)
    plus(p, 6.5, 6.5, INK, 2.6, 1.4)


def view_zoom_out(p):
    magnifier(p)
    p.rect(3.9, 5.8, 9.1, 7.2, INK)


def view_center(p):
    for sx, sy in [(1, 1), (15, 1), (1, 15), (15, 15)]:
        dx = 1 if sx == 1 else -1
        dy = 1 if sy == 1 else -1
        p.line(sx, sy + 0.5 * dy, sx + 4 * dx, sy + 0.5 * dy, INK, 1.0)
        p.line(sx + 0.5 * dx, sy, sx + 0.5 * dx, sy + 4 * dy, INK, 1.0)
    p.box(5, 5, 11, 11, BLUE)


# Element pictures.

def element_select(p):
    cursor(p, 4, 1.5)


def element_new(p):
    cube(p, 1, 1, 8, 3)
    badge_plus(p, 11.5, 11.5)


def element_dimension(p):
    p.rect(1, 1, 2, 15, INK)
    p.rect(14, 1, 15, 15, INK)
    p.line(3, 8, 13, 8, RED, 1.2)
    p.head(2, 8, 180, RED, 4)
    p.head(14, 8, 0, RED, 4)


def element_pickup(p):
    p.line(3, 13, 9, 7, INK, 2.8)
    p.line(3.2, 12.8, 8.6, 7.4, PAPER, 1.2)
    p.line(2, 14, 3.5, 12.5, BLUE, 2.0)
    p.line(8, 5, 11, 8, INK, 3.0)
    p.disc(11.5, 4.5, 2.9, INK)
    p.line(11.5, 4.5, 14, 2, INK, 2.6)


def element_shape(p):
    pts = [(2, 13), (2, 6), (6, 2), (14, 2), (14, 13)]
    p.poly(pts, LIGHT)
    p.polyline(pts + [pts[0]], BLUE, 1.2)
    for x, y in pts:
        p.rect(x - 1.5, y - 1.5, x + 1.5, y + 1.5, INK)
        p.rect(x - 0.5, y - 0.5, x + 0.5, y + 0.5, PAPER)


def element_work_tops(p):
    p.box(1, 8, 7, 15, LIGHT)
    p.box(9, 8, 15, 15, LIGHT)
    p.rect(3, 10, 5, 11, INK)
    p.rect(11, 10, 13, 11, INK)
    p.box(0, 4, 16, 8, WOOD)


def element_rotate_left(p):
    p.box(5, 5, 11, 11, LIGHT)
    p.arc_arrow(8, 8, 6, 0, 130, BLUE, 1.6, 4)


def element_rotate_right(p):
    p.box(5, 5, 11, 11, LIGHT)
    p.arc_arrow(8, 8, 6, 180, 50, BLUE, 1.6, 4)


def element_rotate(p):
    p.arc_arrow(8, 8, 6, 200, -70, BLUE, 1.6, 4)
    p.line(8, 8, 14, 8, INK, 1.0)
    p.line(8, 8, 4.5, 3.5, INK, 1.0)
    p.disc(8, 8, 1.4, INK)


def element_move(p):
    p.line(8, 2, 8, 14, INK, 1.4)
    p.line(2, 8, 14, 8, INK, 1.4)
    for angle, (x, y) in [(90, (8, 0.5)), (270, (8, 15.5)), (0, (15.5, 8)), (180, (0.5, 8))]:
        p.head(x, y, angle, BLUE, 4.2)
    p.box(6, 6, 10, 10, LIGHT)


def element_mirror(p):
    p.dashed(8, 0.5, 8, 15.5, RED, 2, 1.2)
    p.poly([(1, 14), (6.5, 14), (6.5, 3)], BLUE)
    p.poly([(15, 14), (9.5, 14), (9.5, 3)], INK)
    p.poly([(13, 13), (10.5, 13), (10.5, 7.8)], LIGHT)


def element_explode(p):
    p.box(5, 5, 11, 11, LIGHT)
    for x0, y0 in [(0, 0), (11, 0), (0, 11), (11, 11)]:
        p.box(x0, y0, x0 + 5, y0 + 5, BLUE)


def element_select_expand(p):
    cursor(p, 1, 1, 0.92)
    badge_plus(p, 12, 12)


def dashed_frame(p, x0, y0, x1, y1, colour=INK):
    for a, b, c, d in [(x0, y0, x1, y0), (x1, y0, x1, y1), (x1, y1, x0, y1), (x0, y1, x0, y0)]:
        p.dashed(a, b, c, d, colour, 2, 1.3)


def element_select_inside(p):
    p.box(4, 4, 12, 12, BLUE)
    dashed_frame(p, 1.5, 1.5, 14.5, 14.5)


def element_select_behind(p):
    p.box(7, 7, 15, 15, BLUE)
    dashed_frame(p, 1.5, 1.5, 10.5, 10.5)


def edit_select_all(p):
    for x, y in [(3, 3), (9, 3), (3, 9), (9, 9)]:
        p.box(x, y, x + 4, y + 4, BLUE)
    dashed_frame(p, 0.5, 0.5, 15.5, 15.5)


def edit_group(p):
    p.rect(1, 1, 15, 15, LIGHT, 0.6)
    p.box(3, 3, 9, 9, BLUE)
    p.box(7, 7, 13, 13, LIGHT)
    for x, y in [(0, 0), (13, 0), (0, 13), (13, 13)]:
        p.box(x, y, x + 3, y + 3, PAPER)


def edit_ungroup(p):
    p.box(1, 1, 7, 7, BLUE)
    p.box(9, 9, 15, 15, LIGHT)
    dashed_frame(p, 0.5, 0.5, 15.5, 15.5, SHADE)


def edit_hide(p):
    eye(p, open_=False)


def edit_hide_other(p):
    dashed_frame(p, 0.5, 0.5, 5.5, 5.5, SHADE)
    dashed_frame(p, 10.5, 0.5, 15.5, 5.5, SHADE)
    dashed_frame(p, 0.5, 10.5, 5.5, 15.5, SHADE)
    dashed_frame(p, 10.5, 10.5, 15.5, 15.5, SHADE)
    p.box(4, 4, 12, 12, BLUE)


def edit_unhide(p):
    eye(p)


def edit_unhide_all(p):
    for x in (1, 6, 11):
        p.box(x, 11, x + 4, 15, LIGHT)
    eye(p, 8, 5.5)


def dimension_picture(n):
    def draw(p):
        if n in (0, 1):  # vertical: a tie to a floor line, then a plain dimension
            if n == 0:
                p.rect(1, 14, 15, 15, INK)
                p.box(9, 2, 15, 8, LIGHT)
                dimension_v(p, 5, 8, 15, RED, 2)
                p.dashed(7, 8.5, 9, 8.5, GREY, 1, 1)
            else:
                p.box(10, 2, 15, 14, LIGHT)
                dimension_v(p, 5, 2, 14, RED, 3)
        else:  # horizontal
            if n == 2:
                p.rect(1, 1, 2, 15, INK)
                p.box(8, 8, 14, 14, LIGHT)
                dimension_h(p, 1, 8, 4, RED, 2)
            else:
                p.box(2, 9, 14, 14, LIGHT)
                dimension_h(p, 2, 14, 4, RED, 3)
    return draw


PICTURES = {
    "file_new": file_new, "file_open": file_open, "file_save": file_save, "file_info": file_info,
    "file_print": file_print, "file_print_preview": file_print_preview,
    "edit_cut": edit_cut, "edit_copy": edit_copy, "edit_paste": edit_paste, "edit_delete": edit_delete,
    "edit_undo": edit_undo, "edit_redo": edit_redo, "edit_select_all": edit_select_all,
    "edit_group": edit_group, "edit_ungroup": edit_ungroup, "edit_hide": edit_hide,
    "edit_hide_other": edit_hide_other, "edit_unhide": edit_unhide, "edit_unhide_all": edit_unhide_all,
    "element_properties": element_properties, "element_select": element_select, "element_new": element_new,
    "element_dimension": element_dimension, "element_pickup": element_pickup, "element_shape": element_shape,
    "element_work_tops": element_work_tops, "element_rotate_left": element_rotate_left,
    "element_rotate_right": element_rotate_right, "element_rotate": element_rotate,
    "element_move": element_move, "element_mirror": element_mirror, "element_explode": element_explode,
    "element_select_expand": element_select_expand, "element_select_inside": element_select_inside,
    "element_select_behind": element_select_behind,
    "tools_options": tools_options, "tools_library": tools_library, "tools_finder": tools_finder,
    "tools_structure": tools_structure, "tools_dimensions": tools_dimensions,
    "tools_illumination": tools_illumination, "tools_prices": tools_prices, "tools_reports": tools_reports,
    "view_wireframe": view_wireframe, "view_white": view_white, "view_colors": view_colors,
    "view_textures": view_textures, "view_lines": view_lines, "view_transparent": view_transparent,
    "view_shaded": view_shaded, "view_antialias": view_antialias, "view_reflections": view_reflections,
    "view_shadow_map": view_shadow_map, "view_labels": view_labels, "view_dimensions": view_dimensions,
    "view_grid": view_grid, "view_hidden": view_hidden, "view_axes_none": view_axes_none,
    "view_axes_object": view_axes_object, "view_axes_scene": view_axes_scene, "view_snap": view_snap,
    "view_autocenter": view_autocenter, "view_zoom_in": view_zoom_in, "view_zoom_out": view_zoom_out,
    "view_center": view_center,
}
for code in range(1, 10):
    if SIDES[code][1]:
        PICTURES["move_%d" % code] = (lambda c: lambda p: draw_move(p, c))(code)
    PICTURES["align_%d" % code] = (lambda c: lambda p: draw_align(p, c))(code)
    PICTURES["distance_%d" % code] = (lambda c: lambda p: draw_distance(p, c))(code)
for axis in "xyz":
    PICTURES["distribute_" + axis] = (lambda a: lambda p: draw_distribute(p, a))(axis)
for n in range(4):
    PICTURES["dimension_%d" % n] = dimension_picture(n)


def main():
    for name, draw in sorted(PICTURES.items()):
        p = Picture()
        draw(p)
        p.save(name)


if __name__ == "__main__":
    main()
