#!/usr/bin/python3
"""Draws the shell's artwork as PNG files beside this script, named after their resource ids:
the main window's picture (image 189), the navigation strip (image 179), the skin of the page
and login buttons (image 10178: four faces side by side - normal, hover or focus, pressed,
disabled - on black, the skin's transparent colour), the window icon (icon 128), the strip's
close and minimise icons (icons 185, 188), the settings page's Save icon (icon 10167) and the
Save button's faces (bitmaps 199 normal, 200 pressed). Run it again after changing a picture;
the PNG files are kept in the repository."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts'))
import artpng  # noqa: E402  (the shared PNG writer)

HERE = os.path.dirname(os.path.abspath(__file__))


class Canvas:
    """An RGBA picture filled pixel by pixel."""

    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.width, self.height = width, height
        self.data = bytearray(bytes(fill) * (width * height))

    def put(self, x, y, rgba):
        if 0 <= x < self.width and 0 <= y < self.height:
            i = 4 * (y * self.width + x)
            self.data[i:i + 4] = bytes(rgba)

    def paint(self, fn, box=None):
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        for y in range(y0, y1):
            for x in range(x0, x1):
                colour = fn(x - x0, y - y0)
                if colour is not None:
                    self.put(x, y, colour)

    def save(self, name):
        stride = 4 * self.width
        rows = (self.data[y * stride:(y + 1) * stride] for y in range(self.height))
        with open(os.path.join(HERE, name), 'wb') as out:
            out.write(artpng.png_bytes(self.width, self.height, rows))


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3)) + (255,)


def rounded(w, h, r, x, y):
    """Whether (x, y) lies inside a w x h rectangle with corners of radius r."""
    cx = min(max(x, r), w - 1 - r)
    cy = min(max(y, r), h - 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def window_picture():
    # Night blue, lighter towards the lower right, with faint wide waves.
    canvas = Canvas(800, 600)
    canvas.paint(lambda x, y: mix((16, 30, 84), (60, 96, 176), (x / 799 + y / 599) / 2 +
                                  0.04 * math.sin((x - 2 * y) / 60.0)))
    canvas.save('image189.png')


def strip():
    # A dark band with a light line along its lower edge.
    canvas = Canvas(800, 64)
    canvas.paint(lambda x, y: (150, 180, 230, 255) if y >= 62 else mix((10, 20, 60), (34, 58, 120), y / 61))
    canvas.save('image179.png')


def skin():
    # Light faces, so the skinned buttons' blue captions read well.
    faces = [((248, 250, 255), (196, 208, 230)),  # normal
             ((255, 246, 214), (250, 210, 117)),  # hover or focus: amber
             ((180, 194, 220), (232, 238, 250)),  # pressed
             ((150, 154, 164), (120, 124, 134))]  # disabled look
    w, h = 110, 36
    canvas = Canvas(w * 4, h, (0, 0, 0, 255))
    for i, (top, bottom) in enumerate(faces):
        def face(x, y, top=top, bottom=bottom, i=i):
            if not rounded(w, h, 9, x, y):
                return None
            if not rounded(w, h, 9, x, y) or not rounded(w - 2, h - 2, 8, x - 1, y - 1):
                return (40, 60, 110, 255) if i != 3 else (90, 92, 100, 255)
            return mix(top, bottom, y / (h - 1))
        canvas.paint(face, (i * w, 0, i * w + w, h))
    canvas.save('image10178.png')


def icon(name, size, draw):
    canvas = Canvas(size, size)
    canvas.paint(draw)
    canvas.save(name)


def window_icon(x, y):
    # A round badge with a bright ring.
    d = math.hypot(x - 15.5, y - 15.5)
    if d > 15:
        return None
    if d > 12:
        return (250, 210, 117, 255)
    return mix((40, 80, 170), (90, 140, 230), y / 31)


def cross(x, y):
    if abs(x - y) <= 1 and 5 <= x <= 18 or abs(x + y - 23) <= 1 and 5 <= x <= 18:
        return (245, 245, 250, 255)
    return None


def bar(x, y):
    return (245, 245, 250, 255) if 5 <= x <= 18 and 15 <= y <= 17 else None


def disk(x, y):
    # A storage disk: body, label and shutter.
    if not (2 <= x <= 21 and 2 <= y <= 21):
        return None
    if 6 <= x <= 17 and 13 <= y <= 20:
        return (240, 240, 240, 255)
    if 7 <= x <= 15 and 2 <= y <= 8:
        return (170, 176, 190, 255)
    return (30, 60, 150, 255)


def save_face(top, bottom):
    def face(x, y):
        if not rounded(120, 40, 6, x, y):
            return None
        return mix(top, bottom, y / 39)
    canvas = Canvas(120, 40)
    canvas.paint(face)
    return canvas


window_picture()
strip()
skin()
icon('icon128.png', 32, window_icon)
icon('icon185.png', 24, cross)
icon('icon188.png', 24, bar)
icon('icon10167.png', 24, disk)
save_face((235, 238, 245), (190, 198, 215)).save('bitmap199.png')
save_face((170, 180, 200), (215, 220, 232)).save('bitmap200.png')
