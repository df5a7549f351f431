#!/usr/bin/env python3
"""Draws the pictures of the engine's dialog box frame and popup panel.

    tools/backdrops/draw_backdrops.py <out>/trov_textbox.bmp <out>/dialog_backdrop.dds.tga

The data build runs it; edit the drawing here and build.

trov_textbox.bmp: the 32 x 32 nine-slice sheet of the dialog box frame, a
24-bit BMP. Its outer quarter on each side (8 pixels) holds the corners and
edges, the middle is the box's inside. Magenta (255, 0, 255) is the mask
colour the effect leaves out: it cuts the rounded corners. A white line two
pixels wide, a grey inner line, black inside.

dialog_backdrop.dds.tga: the popup panel, 64 x 64 with alpha, which the data
build turns into a DDS texture: dark blue going darker towards the bottom,
mostly opaque, under a light line along the top edge.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "imagefiles"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from imagefiles import commit_outputs, write_bmp, write_tga  # noqa: E402
from usage import take_arguments  # noqa: E402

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


if __name__ == "__main__":
    textbox_path, panel_path = take_arguments(
        "usage: draw_backdrops.py <trov_textbox.bmp> <dialog_backdrop.dds.tga>", [2])
    write_bmp(textbox_path, textbox())
    write_tga(panel_path, popup_panel())
    commit_outputs()
