#!/usr/bin/python3
"""Draws the editable grid's cell marker (icon 233) as a PNG file beside this script: an 8 x 8
corner triangle that the tables put in the top-right corner of a cell a press there edits. Run
it again after changing the picture; the PNG file is kept in the repository."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(name, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a)."""
    raw = b''.join(b'\0' + b''.join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(png)


def marker(x, y):
    # The triangle above the diagonal from the top-left to the bottom-right corner, amber with
    # a dark rim along the diagonal so it shows on red, blue and yellow rows alike.
    if x < y:
        return (0, 0, 0, 0)
    if x == y:
        return (60, 40, 0, 255)
    return (250, 210, 117, 255)


write_png('icon233.png', 8, 8, marker)
