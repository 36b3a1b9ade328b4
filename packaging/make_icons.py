#!/usr/bin/env python3
"""Draws Polvane's application icon: icons/polvane.svg (scalable) and
icons/polvane-SIZE.png for the sizes below, all from one list of shapes on a
128 x 128 canvas: a blue tile, ripples around a play button, and an orange
download badge. Pure Python, no packages: run it to redraw them, or give it
another folder to draw them into: make_icons.py [FOLDER]."""

import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = (16, 24, 32, 48, 64, 128, 256)
CANVAS = 128
SAMPLES = 4  # samples a pixel along each axis

TOP, BOTTOM = (64, 158, 240), (24, 78, 160)
PLAY_BLUE = (28, 92, 184)
ORANGE = (255, 150, 36)
WHITE = (255, 255, 255)

# (kind, parameters, colour, opacity), painted in order.
SHAPES = [
    ("tile", (4, 4, 120, 120, 24), None, 1.0),
    ("ring", (60, 62, 44, 6), WHITE, 0.28),
    ("ring", (60, 62, 33, 6), WHITE, 0.55),
    ("disc", (60, 62, 22), WHITE, 1.0),
    ("triangle", ((53, 50), (53, 74), (74, 62)), PLAY_BLUE, 1.0),
    ("disc", (97, 97, 23), WHITE, 1.0),
    ("disc", (97, 97, 19.5), ORANGE, 1.0),
    ("rect", (93.5, 84, 7, 14), WHITE, 1.0),
    ("triangle", ((85, 96), (109, 96), (97, 109)), WHITE, 1.0),
]


def inside_triangle(x, y, points):
    (ax, ay), (bx, by), (cx, cy) = points
    d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by)
    d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy)
    d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay)
    negative = d1 < 0 or d2 < 0 or d3 < 0
    positive = d1 > 0 or d2 > 0 or d3 > 0
    return not (negative and positive)


def inside_tile(x, y, left, top, width, height, radius):
    cx = min(max(x, left + radius), left + width - radius)
    cy = min(max(y, top + radius), top + height - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius and left <= x <= left + width and top <= y <= top + height


def covers(kind, parameters, x, y):
    if kind == "tile":
        return inside_tile(x, y, *parameters)
    if kind == "ring":
        cx, cy, radius, width = parameters
        return abs(math.hypot(x - cx, y - cy) - radius) <= width / 2
    if kind == "disc":
        cx, cy, radius = parameters
        return math.hypot(x - cx, y - cy) <= radius
    if kind == "rect":
        left, top, width, height = parameters
        return left <= x <= left + width and top <= y <= top + height
    return inside_triangle(x, y, parameters)


def colour_at(x, y):
    """The premultiplied (r, g, b, a) at a canvas point, 0..1 each."""
    r = g = b = a = 0.0
    for kind, parameters, colour, opacity in SHAPES:
        if not covers(kind, parameters, x, y):
            continue
        if colour is None:
            t = y / CANVAS
            colour = tuple(TOP[i] + (BOTTOM[i] - TOP[i]) * t for i in range(3))
        k = opacity
        r, g, b = (r * (1 - k) + colour[0] / 255 * k, g * (1 - k) + colour[1] / 255 * k,
                   b * (1 - k) + colour[2] / 255 * k)
        a = a * (1 - k) + k
    return r, g, b, a


def render(size):
    """Rows of RGBA bytes, each pixel the average of SAMPLES x SAMPLES points."""
    scale = CANVAS / size
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            total = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) * scale
                    y = (py + (sy + 0.5) / SAMPLES) * scale
                    for i, value in enumerate(colour_at(x, y)):
                        total[i] += value
            n = SAMPLES * SAMPLES
            alpha = total[3] / n
            if alpha <= 0:
                row += b"\0\0\0\0"
                continue
            row += bytes(min(255, round(total[i] / n / alpha * 255)) for i in range(3))
            row.append(round(alpha * 255))
        rows.append(bytes(row))
    return rows


def write_png(path, size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\0" + row for row in rows)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def hex_colour(colour):
    return "#%02x%02x%02x" % tuple(int(c) for c in colour)


def svg():
    parts = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{CANVAS}" height="{CANVAS}" '
        f'viewBox="0 0 {CANVAS} {CANVAS}">',
        '  <defs>',
        f'    <linearGradient id="tile" x1="0" y1="0" x2="0" y2="{CANVAS}" gradientUnits="userSpaceOnUse">',
        f'      <stop offset="0" stop-color="{hex_colour(TOP)}"/>',
        f'      <stop offset="1" stop-color="{hex_colour(BOTTOM)}"/>',
        '    </linearGradient>',
        '  </defs>',
    ]
    for kind, p, colour, opacity in SHAPES:
        fill = "url(#tile)" if colour is None else hex_colour(colour)
        extra = "" if opacity == 1.0 else f' opacity="{opacity}"'
        if kind == "tile":
            parts.append(f'  <rect x="{p[0]}" y="{p[1]}" width="{p[2]}" height="{p[3]}" rx="{p[4]}" fill="{fill}"/>')
        elif kind == "ring":
            parts.append(f'  <circle cx="{p[0]}" cy="{p[1]}" r="{p[2]}" fill="none" stroke="{fill}" '
                         f'stroke-width="{p[3]}"{extra}/>')
        elif kind == "disc":
            parts.append(f'  <circle cx="{p[0]}" cy="{p[1]}" r="{p[2]}" fill="{fill}"{extra}/>')
        elif kind == "rect":
            parts.append(f'  <rect x="{p[0]}" y="{p[1]}" width="{p[2]}" height="{p[3]}" fill="{fill}"{extra}/>')
        else:
            points = " ".join(f"{x},{y}" for x, y in p)
            parts.append(f'  <polygon points="{points}" fill="{fill}"{extra}/>')
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "icons")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "polvane.svg"), "w") as out:
        out.write(svg())
    for size in SIZES:
        write_png(os.path.join(folder, f"polvane-{size}.png"), size, render(size))


if __name__ == "__main__":
    main()
