#!/usr/bin/env python3
"""Writes the renderer's four built-in images into this folder. The pixels come from a fixed seed,
so running the script again gives the same files byte for byte."""

import math
import os
import random
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def bmp(path, width, height, bits, rows, palette=()):
    """rows: top row first; each row is the packed pixel bytes without padding."""
    stride = (width * bits + 31) // 32 * 4
    pixels = b"".join(row.ljust(stride, b"\0") for row in reversed(rows))
    table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 2835, 2835,
                       len(palette), 0)
    with open(path, "wb") as f:
        f.write(header + info + table + pixels)


def png(path, width, height, rows):
    """rows: top row first, RGBA bytes."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + row for row in rows)
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))


def ssao_noise(rng):
    # Random rotations in the view plane: a unit vector in blue and green, red left at the middle.
    rows = []
    for _ in range(256):
        row = bytearray()
        for _ in range(256):
            angle = rng.uniform(0, 2 * math.pi)
            row += bytes((round(127.5 + 127.5 * math.cos(angle)), round(127.5 + 127.5 * math.sin(angle)), 128))
        rows.append(bytes(row))
    return rows


def noise(rng):
    return [bytes(rng.randrange(256) for _ in range(256 * 3)) for _ in range(256)]


def hash_pattern(rng):
    palette = [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(16)]
    rows = []
    for _ in range(5):
        indices = [rng.randrange(16) for _ in range(5)] + [0]
        rows.append(bytes(indices[i] << 4 | indices[i + 1] for i in range(0, 6, 2)))
    return palette, rows


def compass(width, height):
    # A ring with a needle: red towards the top (north), white towards the bottom; clear outside.
    cx, cy, radius = (width - 1) / 2, (height - 1) / 2, min(width, height) / 2 - 1
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            dx, dy = x - cx, y - cy
            d = math.hypot(dx, dy)
            pixel = (0, 0, 0, 0)
            if radius - 3 <= d <= radius:
                pixel = (40, 40, 40, 255)
            elif d < radius - 3:
                pixel = (230, 230, 230, 160)
                half = 5 * (1 - abs(dy) / (radius - 4))
                if abs(dx) <= half:
                    pixel = (200, 30, 30, 255) if dy < 0 else (250, 250, 250, 255)
            row += bytes(pixel)
        rows.append(bytes(row))
    return rows


def main():
    rng = random.Random(20260101)
    bmp(os.path.join(HERE, "SSAONOISE.bmp"), 256, 256, 24, ssao_noise(rng))
    bmp(os.path.join(HERE, "NOISE.bmp"), 256, 256, 24, noise(rng))
    palette, rows = hash_pattern(rng)
    bmp(os.path.join(HERE, "HASH.bmp"), 5, 5, 4, rows, palette)
    png(os.path.join(HERE, "COMPASS.png"), 63, 62, compass(63, 62))


if __name__ == "__main__":
    main()
