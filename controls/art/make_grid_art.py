#!/usr/bin/python3
"""Draws the editable grid's cell marker (icon 233) as a PNG file beside this script: an 8 x 8
corner triangle that the tables put in the top-right corner of a cell a press there edits. Run
it again after changing the picture; the PNG file is kept in the repository."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts'))
import artpng  # noqa: E402  (the shared PNG writer)

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(name, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a)."""
    artpng.write_png(os.path.join(HERE, name), width, height, pixel)


def marker(x, y):
    # The triangle above the diagonal from the top-left to the bottom-right corner, amber with
    # a dark rim along the diagonal so it shows on red, blue and yellow rows alike.
    if x < y:
        return (0, 0, 0, 0)
    if x == y:
        return (60, 40, 0, 255)
    return (250, 210, 117, 255)


write_png('icon233.png', 8, 8, marker)
