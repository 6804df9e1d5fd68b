#!/usr/bin/python3
"""Draws the viewer's artwork (program icon, button icons) as PNG files beside this script.
Run it again after changing a picture; the PNG files are kept in the repository."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


class Canvas:
    def __init__(self, size):
        self.size = size
        self.px = [[(0, 0, 0, 0)] * size for _ in range(size)]

    def put(self, x, y, rgba):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.px[y][x] = rgba

    def rect(self, x0, y0, x1, y1, rgba):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, rgba)

    def frame(self, x0, y0, x1, y1, rgba):
        self.rect(x0, y0, x1, y0 + 1, rgba)
        self.rect(x0, y1 - 1, x1, y1, rgba)
        self.rect(x0, y0, x0 + 1, y1, rgba)
        self.rect(x1 - 1, y0, x1, y1, rgba)

    def disc(self, cx, cy, r, rgba):
        for y in range(self.size):
            for x in range(self.size):
                if math.hypot(x + 0.5 - cx, y + 0.5 - cy) <= r:
                    self.put(x, y, rgba)

    def line(self, x0, y0, x1, y1, width, rgba):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 4) + 1
        for i in range(steps + 1):
            t = i / steps
            cx, cy = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            for y in range(int(cy - width), int(cy + width) + 1):
                for x in range(int(cx - width), int(cx + width) + 1):
                    if math.hypot(x + 0.5 - cx, y + 0.5 - cy) <= width / 2:
                        self.put(x, y, rgba)

    def write(self, name):
        raw = b''.join(b'\0' + b''.join(bytes(p) for p in row) for row in self.px)
        def chunk(kind, data):
            return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
        png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', self.size, self.size, 8, 6, 0, 0, 0))
        png += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
        with open(os.path.join(HERE, name), 'wb') as f:
            f.write(png)


PAPER, EDGE = (250, 250, 245, 255), (70, 80, 90, 255)
GREEN, DARK_GREEN = (40, 160, 70, 255), (20, 100, 40, 255)


def document(c, x0, y0, x1, y1):
    c.rect(x0, y0, x1, y1, PAPER)
    c.frame(x0, y0, x1, y1, EDGE)


def program_icon():
    c = Canvas(32)
    document(c, 5, 2, 27, 30)
    # A small bar chart: the report.
    for i, h in enumerate((8, 14, 6, 18)):
        c.rect(8 + 4 * i, 27 - h, 11 + 4 * i, 27, GREEN if i % 2 == 0 else DARK_GREEN)
    c.rect(8, 5, 24, 7, EDGE)
    c.write('zorede.png')


def report_icon():
    c = Canvas(24)
    document(c, 4, 1, 20, 23)
    for y in (5, 9, 13, 17):
        c.rect(7, y, 17, y + 2, GREEN)
    c.write('report.png')


def close_icon():
    c = Canvas(24)
    c.disc(12, 12, 10.5, (190, 40, 40, 255))
    c.line(7.5, 7.5, 16.5, 16.5, 3, (255, 255, 255, 255))
    c.line(16.5, 7.5, 7.5, 16.5, 3, (255, 255, 255, 255))
    c.write('close.png')


def browse_icon():
    c = Canvas(24)
    c.rect(2, 5, 10, 8, (200, 150, 40, 255))
    c.rect(2, 7, 22, 20, (235, 190, 70, 255))
    c.frame(2, 7, 22, 20, (150, 105, 20, 255))
    c.write('browse.png')


program_icon()
report_icon()
close_icon()
browse_icon()
