"""Writes the RGBA pictures that the art generators of controls/, rules/ and shell/ draw:
8-bit RGBA PNG files, no filter, deflated at level 9. Standard library only."""

import struct
import zlib


def png_bytes(width, height, rows):
    """rows: one bytes object of width RGBA pixels per line, top to bottom."""

    def chunk(kind, payload):
        body = kind + payload
        return struct.pack('>I', len(payload)) + body + struct.pack('>I', zlib.crc32(body))

    raw = b''.join(b'\0' + bytes(row) for row in rows)
    header = struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw, 9)) +
            chunk(b'IEND', b''))


def write_png(path, width, height, pixel, offset=0.0):
    """pixel(x + offset, y + offset) -> (r, g, b, a) for every pixel."""
    rows = (b''.join(bytes(pixel(x + offset, y + offset)) for x in range(width)) for y in range(height))
    with open(path, 'wb') as out:
        out.write(png_bytes(width, height, rows))
