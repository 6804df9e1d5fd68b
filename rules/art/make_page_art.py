#!/usr/bin/python3
"""Draws the rules page's button faces and its Download LP icon as PNG files beside this script,
named after their resource ids: the plain face of the page's buttons (bitmap 184, 42 x 42), their
pressed face (bitmap 195, 42 x 42), the wide face the Download LP button shows its progress on
(bitmap 191, 160 x 39) and the Download LP icon (icon 190, 32 x 32: a controller box with an arrow
coming down into it). Magenta (255, 0, 255) is the faces' transparent colour. Run it again after
changing a picture; the PNG files are kept in the repository."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts'))
import artpng  # noqa: E402  (the shared PNG writer)

HERE = os.path.dirname(os.path.abspath(__file__))
MAGENTA = (255, 0, 255, 255)
CLEAR = (0, 0, 0, 0)


def save(name, width, height, pixel):
    artpng.write_png(os.path.join(HERE, name), width, height, pixel, 0.5)


def round_rect_distance(x, y, x0, y0, x1, y1, r):
    """How far inside (positive) the point lies of a rectangle with rounded corners."""
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    if cx != x and cy != y:
        return r - math.hypot(x - cx, y - cy)
    return min(x - x0, x1 - x, y - y0, y1 - y)


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3)) + (255,)


def face(width, height, radius, top, bottom, rim, shine):
    """A rounded face: a vertical gradient from top to bottom colour, a rim line, a soft shine over
    the upper half; magenta outside."""
    def pixel(x, y):
        inside = round_rect_distance(x, y, 0, 0, width, height, radius)
        if inside < 0:
            return MAGENTA
        colour = mix(top, bottom, y / height)
        if y < height * 0.45:
            colour = mix(colour, (255, 255, 255), shine * (1 - y / (height * 0.45)))
        if inside < 1.5:
            colour = mix(colour, rim, 0.85)
        return colour
    return pixel


def download_icon(x, y):
    # A dark blue controller box at the bottom with three green lamps, and a bold arrow that
    # comes down into its open top.
    ink = (20, 40, 110, 255)
    if 3 <= x <= 29 and 18 <= y <= 29:
        inside = round_rect_distance(x, y, 3, 18, 29, 29, 3)
        if inside < 0:
            return CLEAR
        if 12 <= x <= 20 and y < 20.5:
            return (240, 240, 250, 255)  # the slot the arrow goes into
        for lamp_x in (8, 13, 18):
            if math.hypot(x - lamp_x, y - 25) <= 1.6:
                return (60, 220, 90, 255)
        return ink if inside < 1.5 else (70, 110, 200, 255)
    # The arrow: a shaft and a head pointing down.
    if 13 <= x <= 19 and 2 <= y <= 12:
        return (230, 120, 20, 255)
    if 12 <= y <= 20:
        half = (20 - y) * 1.05
        if abs(x - 16) <= half:
            return (230, 120, 20, 255)
    return CLEAR


save('bitmap184.png', 42, 42, face(42, 42, 8, (226, 236, 250), (150, 178, 226), (40, 70, 150), 0.55))
save('bitmap195.png', 42, 42, face(42, 42, 8, (120, 150, 210), (190, 208, 240), (20, 40, 110), 0.1))
save('bitmap191.png', 160, 39, face(160, 39, 14, (240, 244, 252), (184, 200, 232), (40, 70, 150), 0.6))
save('icon190.png', 32, 32, download_icon)
