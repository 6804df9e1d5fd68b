#!/usr/bin/python3
"""Draws the enrolment table's Add button icon as a PNG file beside this script, named after its
resource id: icon 10171, 24 x 24, a green disc with a white plus (add this badge). Run it again
after changing the picture; the PNG file is kept in the repository."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts'))
import artpng  # noqa: E402  (the shared PNG writer)

HERE = os.path.dirname(os.path.abspath(__file__))


def add_icon(x, y):
    d = math.hypot(x - 12, y - 12)
    if d > 11:
        return (0, 0, 0, 0)
    if abs(x - 12) <= 2 and 5 <= y <= 19 or abs(y - 12) <= 2 and 5 <= x <= 19:
        return (255, 255, 255, 255)
    shade = int(150 + 60 * (1 - y / 24))
    return (30, shade, 60, 255)


if __name__ == '__main__':
    artpng.write_png(os.path.join(HERE, 'icon10171.png'), 24, 24, add_icon, 0.5)
