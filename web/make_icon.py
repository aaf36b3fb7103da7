#!/usr/bin/env python3
"""Draws the home-screen icon (a bus ticket) as a PNG, with nothing but the standard library.

Usage: make_icon.py SIZE OUT.png

Shapes are signed distance functions in a 0..1 square, so edges come out anti-aliased at any size.
The background fills the whole square and the ticket stays inside the central safe circle, so the
same file works as a plain and as a maskable icon.
"""
import math
import struct
import sys
import zlib

BACKGROUND = (42, 157, 143)
TICKET = (255, 209, 102)
PERFORATION = (214, 150, 40)
BUS = (230, 57, 70)
WINDOW = (241, 250, 238)
WHEEL = (29, 53, 87)


def box(px, py, cx, cy, hw, hh, r=0.0):
    """Distance to a rounded box centred at (cx, cy) with half sizes hw, hh and corner radius r."""
    qx, qy = abs(px - cx) - hw + r, abs(py - cy) - hh + r
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def circle(px, py, cx, cy, r):
    return math.hypot(px - cx, py - cy) - r


def ticket(px, py):
    body = box(px, py, 0.5, 0.5, 0.34, 0.21, 0.04)
    notches = min(circle(px, py, 0.16, 0.5, 0.06), circle(px, py, 0.84, 0.5, 0.06))
    return max(body, -notches)


def perforation(px, py):
    # A column of dots that splits the stub from the ticket.
    cy = min(max(round((py - 0.33) / 0.05) * 0.05 + 0.33, 0.33), 0.67)
    return circle(px, py, 0.33, cy, 0.012)


def bus(px, py):
    return box(px, py, 0.58, 0.48, 0.17, 0.1, 0.035)


def windows(px, py):
    return min(box(px, py, 0.5 + 0.085 * i, 0.445, 0.03, 0.03, 0.008) for i in range(3))


def wheels(px, py):
    return min(circle(px, py, 0.49, 0.585, 0.035), circle(px, py, 0.68, 0.585, 0.035))


LAYERS = [(ticket, TICKET), (perforation, PERFORATION), (bus, BUS), (windows, WINDOW), (wheels, WHEEL)]


def render(size):
    aa = 1.0 / size  # one pixel of blur at the edge
    rows = []
    for y in range(size):
        row = bytearray([0])  # PNG filter type: none
        py = (y + 0.5) / size
        for x in range(size):
            px = (x + 0.5) / size
            color = BACKGROUND
            for shape, fill in LAYERS:
                a = min(max(0.5 - shape(px, py) / aa, 0.0), 1.0)
                if a > 0:
                    color = tuple(round(c + (f - c) * a) for c, f in zip(color, fill))
            row += bytes(color)
        rows.append(bytes(row))
    return b"".join(rows)


def png(size, pixels):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels, 9))
            + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 3 or not sys.argv[1].isdigit() or not 16 <= int(sys.argv[1]) <= 1024:
        sys.exit("usage: make_icon.py SIZE(16..1024) OUT.png")
    size = int(sys.argv[1])
    with open(sys.argv[2], "wb") as out:
        out.write(png(size, render(size)))


if __name__ == "__main__":
    main()
