#!/usr/bin/python3
"""Draws the rule tables' row-button icons as 24 x 24 PNG files beside this script, named after
their resource ids: the Badges button (icon 10131, a name badge on its clip), the Time Frame
button (icon 10161, a clock face) and the Pagers button (icon 236, a pager with its screen).
Run it again after changing a picture; the PNG files are kept in the repository."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts'))
import artpng  # noqa: E402  (the shared PNG writer)

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 24
CLEAR = (0, 0, 0, 0)
INK = (20, 30, 80, 255)


def save(name, pixel):
    artpng.write_png(os.path.join(HERE, name), SIZE, SIZE, pixel, 0.5)


def in_round_rect(x, y, x0, y0, x1, y1, r):
    if not (x0 <= x <= x1 and y0 <= y <= y1):
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def badge(x, y):
    # A white card with a blue band, a head and shoulders, hanging from a dark clip.
    if 9 <= x <= 15 and 1 <= y <= 5:
        return INK
    if not in_round_rect(x, y, 4, 4, 20, 23, 2.5):
        return CLEAR
    if not in_round_rect(x, y, 5.2, 5.2, 18.8, 21.8, 1.5):
        return INK
    if y < 9:
        return (49, 106, 255, 255)
    if (x - 12) ** 2 + (y - 12.5) ** 2 <= 5.5:
        return (200, 120, 60, 255)
    if y >= 16 and (x - 12) ** 2 / 20 + (y - 20) ** 2 / 12 <= 1:
        return (200, 120, 60, 255)
    return (250, 250, 250, 255)


def clock(x, y):
    # A clock face with its rim, hour marks and hands at ten past ten.
    d = math.hypot(x - 12, y - 12)
    if d > 11:
        return CLEAR
    if d > 9.5:
        return INK
    angle = math.atan2(y - 12, x - 12)
    for hour in range(12):
        a = hour * math.pi / 6
        if 7.2 < d < 9 and abs(math.remainder(angle - a, 2 * math.pi)) < 0.12:
            return INK
    def on_hand(a, length, width):
        ux, uy = math.cos(a), math.sin(a)
        t = (x - 12) * ux + (y - 12) * uy
        n = abs(-(x - 12) * uy + (y - 12) * ux)
        return -0.5 <= t <= length and n <= width
    if on_hand(-math.pi / 2 + 2 * math.pi * 2 / 12, 7, 0.8) or on_hand(-math.pi / 2 - 2 * math.pi * 2 / 12, 5, 1.1):
        return (200, 40, 40, 255)
    return (255, 250, 225, 255)


def pager(x, y):
    # A dark pager body with a green screen, two keys and a belt clip stub.
    if 16 <= x <= 19 and 2 <= y <= 5:
        return INK
    if not in_round_rect(x, y, 2, 5, 22, 21, 3):
        return CLEAR
    if 4.5 <= x <= 19.5 and 7.5 <= y <= 13.5:
        if 5.5 <= x <= 18.5 and 8.5 <= y <= 12.5:
            return (120, 210, 120, 255) if int(y) != 10 or x > 15 else (30, 80, 30, 255)
        return (10, 10, 10, 255)
    if (x - 8) ** 2 + (y - 17) ** 2 <= 3.2 or (x - 16) ** 2 + (y - 17) ** 2 <= 3.2:
        return (250, 210, 117, 255)
    return (60, 70, 110, 255)


save('icon10131.png', badge)
save('icon10161.png', clock)
save('icon236.png', pager)
