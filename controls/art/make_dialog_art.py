#!/usr/bin/python3
"""Draws the artwork of the selection dialogs and the add and delete buttons as PNG files beside
this script, named after their resource ids: the 18 x 18 device type icons of the device choice
dialog and the 24 x 24 add (icon 10165) and delete (icon 10136) icons. Run it again after
changing a picture; the PNG files are kept in the repository."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts'))
import artpng  # noqa: E402  (the shared PNG writer)

HERE = os.path.dirname(os.path.abspath(__file__))
CLEAR = (0, 0, 0, 0)


class Canvas:
    def __init__(self, size):
        self.size = size
        self.px = [[CLEAR] * size for _ in range(size)]

    def put(self, x, y, colour):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.px[y][x] = colour

    def box(self, x0, y0, x1, y1, fill, edge=(30, 30, 40, 255)):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                rim = x in (x0, x1) or y in (y0, y1)
                self.put(x, y, edge if rim else fill)

    def disc(self, cx, cy, r, colour, inner=-1.0):
        for y in range(self.size):
            for x in range(self.size):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if inner < d <= r:
                    self.put(x, y, colour)

    def line(self, x0, y0, x1, y1, colour, width=1.0):
        for y in range(self.size):
            for x in range(self.size):
                px, py = x + 0.5, y + 0.5
                dx, dy = x1 - x0, y1 - y0
                t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy)))
                if math.hypot(px - (x0 + t * dx), py - (y0 + t * dy)) <= width / 2:
                    self.put(x, y, colour)

    def save(self, name):
        rows = (b"".join(bytes(pixel) for pixel in row) for row in self.px)
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(artpng.png_bytes(self.size, self.size, rows))


def antenna(c, x, colour=(30, 30, 40, 255)):
    c.line(x, 1, x, 7, colour, 1.2)
    c.disc(x, 1.5, 1.4, (230, 60, 60, 255))


def reader(ident, body, slave=False):
    c = Canvas(18)
    top = 8 if slave else 6
    c.box(3, top, 14, 16, body)
    antenna(c, 11.5)
    c.disc(7.5, top + 5, 1.6, (250, 250, 250, 255))
    c.save("icon%d.png" % ident)


def ir_reader():
    c = Canvas(18)
    c.box(2, 5, 15, 15, (200, 60, 60, 255))
    c.disc(9, 10, 3.2, (40, 20, 20, 255))
    c.disc(9, 10, 1.4, (250, 200, 200, 255))
    c.save("icon3043.png")


def lf(ident, ring):
    c = Canvas(18)
    c.box(2, 4, 15, 15, (60, 160, 80, 255))
    c.disc(9, 9.5, 4.5, ring, 3.0)
    c.disc(9, 9.5, 2.0, ring, 0.8)
    c.save("icon%d.png" % ident)


def proximity():
    c = Canvas(18)
    c.box(2, 5, 15, 14, (240, 150, 40, 255))
    c.box(4, 7, 8, 10, (250, 220, 120, 255), (120, 80, 20, 255))
    c.line(10, 12, 14, 12, (120, 80, 20, 255))
    c.save("icon215.png")


def rdu():
    c = Canvas(18)
    c.box(1, 3, 16, 14, (70, 70, 80, 255))
    c.box(3, 5, 14, 10, (20, 40, 20, 255), (20, 40, 20, 255))
    c.line(4, 6.5, 12, 6.5, (80, 240, 80, 255))
    c.line(4, 8.5, 9, 8.5, (80, 240, 80, 255))
    c.line(6, 14, 11, 16, (70, 70, 80, 255), 1.5)
    c.save("icon10208.png")


def io_unit():
    c = Canvas(18)
    c.box(3, 3, 14, 14, (170, 170, 180, 255))
    for y in (5, 8, 11):
        c.line(0, y + 0.5, 3, y + 0.5, (200, 160, 40, 255), 1.2)
        c.line(14, y + 0.5, 18, y + 0.5, (200, 160, 40, 255), 1.2)
    c.disc(8.5, 8.5, 2.0, (40, 120, 200, 255))
    c.save("icon10207.png")


def espa():
    c = Canvas(18)
    c.box(2, 3, 15, 15, (130, 70, 170, 255))
    for n, height in enumerate((3, 6, 9)):
        x = 5 + 3 * n
        c.box(x, 13 - height, x + 1, 13, (250, 250, 250, 255), (250, 250, 250, 255))
    c.save("icon240.png")


def wiegand():
    c = Canvas(18)
    c.box(2, 4, 15, 14, (230, 210, 60, 255))
    for x0, y0, x1, y1 in ((4, 6, 6, 12), (6, 12, 8.5, 8), (8.5, 8, 11, 12), (11, 12, 13, 6)):
        c.line(x0, y0, x1, y1, (60, 50, 10, 255), 1.3)
    c.save("icon14703.png")


def add_icon():
    c = Canvas(24)
    c.disc(12, 12, 11, (30, 110, 40, 255))
    c.disc(12, 12, 10, (70, 190, 80, 255))
    c.line(12, 6, 12, 18, (255, 255, 255, 255), 3)
    c.line(6, 12, 18, 12, (255, 255, 255, 255), 3)
    c.save("icon10165.png")


def delete_icon():
    c = Canvas(24)
    c.disc(12, 12, 11, (130, 20, 20, 255))
    c.disc(12, 12, 10, (220, 60, 50, 255))
    c.line(7.5, 7.5, 16.5, 16.5, (255, 255, 255, 255), 3)
    c.line(16.5, 7.5, 7.5, 16.5, (255, 255, 255, 255), 3)
    c.save("icon10136.png")


if __name__ == "__main__":
    reader(3042, (50, 90, 200, 255))
    reader(3047, (110, 160, 230, 255), slave=True)
    ir_reader()
    lf(219, (250, 250, 250, 255))
    lf(228, (250, 230, 120, 255))
    proximity()
    rdu()
    io_unit()
    espa()
    wiegand()
    add_icon()
    delete_icon()
