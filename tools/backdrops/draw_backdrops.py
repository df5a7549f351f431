#!/usr/bin/env python3
"""Draws the pictures of the engine's dialog box frame and popup panel.

    tools/backdrops/draw_backdrops.py data/trov_textbox.bmp data/dialog_backdrop.dds.tga

trov_textbox.bmp: the 32 x 32 nine-slice sheet of the dialog box frame, a
24-bit BMP. Its outer quarter on each side (8 pixels) holds the corners and
edges, the middle is the box's inside. Magenta (255, 0, 255) is the mask
colour the effect leaves out: it cuts the rounded corners. A white line two
pixels wide, a grey inner line, black inside.

dialog_backdrop.dds.tga: the popup panel, 64 x 64 with alpha, which the data
build turns into a DDS texture: dark blue going darker towards the bottom,
mostly opaque, under a light line along the top edge.
"""
import struct
import sys

MASK = (255, 0, 255)
WHITE = (252, 252, 252)
GREY = (124, 124, 124)
BLACK = (0, 0, 0)


def textbox():
    size = 32
    px = [[BLACK] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            # Distances from the nearest vertical and horizontal edge.
            dx = min(x, size - 1 - x)
            dy = min(y, size - 1 - y)
            edge = min(dx, dy)
            if dx < 3 and dy < 3 and dx + dy < 3:
                px[y][x] = MASK
            elif edge == 0:
                px[y][x] = MASK
            elif edge <= 2 or (dx < 4 and dy < 4 and dx + dy < 5):
                px[y][x] = WHITE
            elif edge == 3:
                px[y][x] = GREY
    return px


def write_bmp(path, px):
    height, width = len(px), len(px[0])
    stride = (width * 3 + 3) & ~3
    image = bytearray()
    for row in reversed(px):  # bottom row first
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += bytes(stride - len(line))
        image += line
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(image), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(image), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + bytes(image))


def popup_panel():
    size = 64
    px = []
    for y in range(size):
        if y < 2:
            colour = (188, 188, 252, 255)
        elif y < 3:
            colour = (60, 60, 140, 255)
        else:
            shade = (y - 3) / (size - 4)
            colour = (int(24 - 16 * shade), int(24 - 16 * shade), int(88 - 48 * shade), 216)
        px.append([colour] * size)
    return px


def write_tga(path, px):
    height, width = len(px), len(px[0])
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28)
    body = bytearray()
    for row in px:
        for r, g, b, a in row:
            body += bytes((b, g, r, a))
    with open(path, "wb") as f:
        f.write(header + bytes(body))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: draw_backdrops.py <trov_textbox.bmp> <dialog_backdrop.dds.tga>")
    write_bmp(sys.argv[1], textbox())
    write_tga(sys.argv[2], popup_panel())
