#!/usr/bin/env python3
"""Draws the engine's default calibration picture as a 32-bit TGA.

The brightness and colour-filter menus show it while the player adjusts the
display. The data build runs this and turns its default_calibration.dds.tga
into default_calibration.dds with ddsconv; edit the drawing here and build:

    tools/calibpic/draw_default_calibration.py <out>/default_calibration.dds.tga

A 4:3 card, opaque, in flat colours:
- a row of eight grey steps from black to white, to judge the overall level;
- a black field with four squares of rising dark grey (levels 6, 12, 24 and
  48 of 255): at the right brightness the faintest is just lost in the black;
- the same on white with squares a little darker than it: the faintest just
  lost in the white;
- six colour bars (red, yellow, green, cyan, blue, magenta) and two pairs of
  colours that the common colour-vision deficiencies confuse (red beside
  green, blue beside purple), to judge the colour filters.
Rows are written top row first (the descriptor says so), which is also the
order the engine's TGA reader keeps.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "imagefiles"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from imagefiles import commit_outputs, write_tga  # noqa: E402
from usage import take_arguments  # noqa: E402

WIDTH, HEIGHT = 256, 192

FRAME = (96, 96, 96, 255)
BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)


def grey(v):
    return (v, v, v, 255)


def draw():
    px = [[FRAME] * WIDTH for _ in range(HEIGHT)]

    def fill(x0, y0, w, h, colour):
        for y in range(max(0, y0), min(HEIGHT, y0 + h)):
            for x in range(max(0, x0), min(WIDTH, x0 + w)):
                px[y][x] = colour

    inner_x, inner_w = 8, WIDTH - 16

    # Grey steps: eight bars from black to white.
    steps = 8
    for i in range(steps):
        level = round(255 * i / (steps - 1))
        x0 = inner_x + inner_w * i // steps
        x1 = inner_x + inner_w * (i + 1) // steps
        fill(x0, 8, x1 - x0, 40, grey(level))

    # Near black and near white: a field each with four faint squares.
    half = inner_w // 2
    fill(inner_x, 56, half - 4, 56, BLACK)
    fill(inner_x + half + 4, 56, half - 4, 56, WHITE)
    for i, level in enumerate((6, 12, 24, 48)):
        fill(inner_x + 8 + i * 28, 72, 20, 24, grey(level))
        fill(inner_x + half + 12 + i * 28, 72, 20, 24, grey(255 - level))

    # Colour bars.
    bars = [(255, 0, 0), (255, 255, 0), (0, 255, 0), (0, 255, 255), (0, 0, 255), (255, 0, 255)]
    for i, (r, g, b) in enumerate(bars):
        x0 = inner_x + inner_w * i // len(bars)
        x1 = inner_x + inner_w * (i + 1) // len(bars)
        fill(x0, 120, x1 - x0, 32, (r, g, b, 255))

    # Confusable pairs: red beside green, blue beside purple.
    pairs = [(200, 40, 40), (40, 160, 40), (40, 40, 200), (130, 40, 190)]
    for i, (r, g, b) in enumerate(pairs):
        x0 = inner_x + inner_w * i // len(pairs)
        x1 = inner_x + inner_w * (i + 1) // len(pairs)
        fill(x0, 160, x1 - x0, 24, (r, g, b, 255))
    return px


if __name__ == "__main__":
    (out,) = take_arguments("usage: draw_default_calibration.py OUT.tga", [1])
    write_tga(out, draw())
    commit_outputs()
