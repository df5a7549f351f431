"""Picture files written by the drawing tools.

Rows of pixels, top row first, all rows the same length: RGBA tuples for a
32-bit targa (stored top-down) or a PNG, RGB tuples for a 24-bit BMP (stored
bottom-up, each row padded to four bytes), palette indices for an 8-bit
palettised BMP (the same way, after its 256 colours).

Each picture is staged through the scripts' one writer (tools/common/
outputfile.py): the tool puts its outputs in place with commit_outputs() once
all are drawn. A tool in a sibling folder imports them with:

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "imagefiles"))
    from imagefiles import commit_outputs, write_bmp, write_indexed_bmp, write_png, write_tga
"""

import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from outputfile import commit_outputs, write_output  # noqa: E402,F401


def write_tga(path, rows):
    width, height = len(rows[0]), len(rows)
    # Uncompressed true colour, 8 alpha bits, origin at the top left.
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28)
    body = bytearray()
    for row in rows:
        for r, g, b, a in row:
            body += bytes((b, g, r, a))
    write_output(path, header + bytes(body))


def write_bmp(path, rows):
    width, height = len(rows[0]), len(rows)
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        data += line + bytes(stride - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    offset = 14 + len(info)
    head = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    write_output(path, head + info + bytes(data))


def write_indexed_bmp(path, rows, colours):
    """Rows of palette indices as an 8-bit BMP; colours maps an index to the
    RGB it shows in an image viewer (black where it names none)."""
    width, height = len(rows[0]), len(rows)
    palette = b"".join(struct.pack("4B", *(colours.get(i, (0, 0, 0))[::-1] + (0,))) for i in range(256))
    row_bytes = (width + 3) // 4 * 4
    data = b"".join(bytes(r) + b"\0" * (row_bytes - width) for r in reversed(rows))
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(data), 2835, 2835, 256, 0)
    head = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    write_output(path, head + info + palette + data)


def write_png(path, rows):
    """8-bit RGBA, every row unfiltered, one deflated IDAT chunk."""
    width, height = len(rows[0]), len(rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = bytearray()
    for row in rows:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    write_output(path, b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                 chunk(b"IEND", b""))
