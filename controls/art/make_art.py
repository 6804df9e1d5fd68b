#!/usr/bin/python3
"""Draws Corvel's shared artwork as PNG files beside this script, named after their resource
ids: the window background (bitmap 182), the half-transparent panel laid over it (bitmap 180)
and the list's check images (icon 3019 checked, icon 3020 unchecked). Run it again after
changing a picture; the PNG files are kept in the repository."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts'))
import artpng  # noqa: E402  (the shared PNG writer)

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(name, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a)."""
    artpng.write_png(os.path.join(HERE, name), width, height, pixel)


def window_background(x, y):
    # A deep blue that lightens towards the lower right, with soft diagonal bands.
    t = (x / 799 + y / 599) / 2
    band = 0.5 + 0.5 * math.sin((x + y) / 38.0)
    r = int(18 + 40 * t + 6 * band)
    g = int(34 + 60 * t + 8 * band)
    b = int(92 + 90 * t + 10 * band)
    return (r, g, b, 255)


def panel(x, y):
    # A pale blue-grey panel with a thin lighter rim.
    rim = x < 2 or y < 2 or x > 253 or y > 253
    shade = int(12 * y / 255)
    if rim:
        return (214, 226, 246, 255)
    return (150 - shade, 170 - shade, 214 - shade, 255)


def check_image(checked):
    def pixel(x, y):
        if x in (1, 14) or y in (1, 14):
            if 1 <= x <= 14 and 1 <= y <= 14:
                return (40, 48, 70, 255)
        if 2 <= x <= 13 and 2 <= y <= 13:
            if checked:
                # A tick from (4, 8) down to (6, 11) and up to (12, 4).
                for (x0, y0, x1, y1) in ((4, 7, 6, 10), (6, 10, 11, 4)):
                    steps = 40
                    for i in range(steps + 1):
                        cx = x0 + (x1 - x0) * i / steps
                        cy = y0 + (y1 - y0) * i / steps
                        if math.hypot(x + 0.5 - (cx + 0.5), y + 0.5 - (cy + 0.5)) <= 1.1:
                            return (20, 120, 40, 255)
            return (250, 250, 250, 255)
        return (0, 0, 0, 0)
    return pixel


write_png('bitmap182.png', 800, 600, window_background)
write_png('bitmap180.png', 256, 256, panel)
write_png('icon3019.png', 16, 16, check_image(True))
write_png('icon3020.png', 16, 16, check_image(False))
