#!/usr/bin/env python3
"""Draws the engine's default title picture as a 32-bit TGA.

The data build runs this and turns its default_title.dds.tga into
default_title.dds with ddsconv; edit the drawing here and build:

    tools/titlepic/draw_default_title.py <out>/default_title.dds.tga

The word "TROV" in blocky 5 x 7 letters over a banded plate, in the few flat
colours an old console would have, on a transparent ground. Rows are written
top row first (the descriptor says so), which is also the order the engine's
TGA reader keeps.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "imagefiles"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from imagefiles import commit_outputs, write_tga  # noqa: E402
from usage import take_arguments  # noqa: E402

WIDTH, HEIGHT = 256, 128

LETTERS = {
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."],
}

CLEAR = (0, 0, 0, 0)
OUTLINE = (16, 16, 40, 255)
PLATE = [(40, 40, 112, 255), (56, 56, 152, 255)]
FACE_TOP = (248, 216, 120, 255)
FACE_BOTTOM = (228, 92, 16, 255)
SHADOW = (0, 0, 0, 255)


def draw():
    px = [[CLEAR] * WIDTH for _ in range(HEIGHT)]

    def fill(x0, y0, w, h, colour):
        for y in range(max(0, y0), min(HEIGHT, y0 + h)):
            for x in range(max(0, x0), min(WIDTH, x0 + w)):
                px[y][x] = colour

    # Plate: an outlined, banded rectangle with cut corners.
    fill(8, 8, WIDTH - 16, HEIGHT - 16, OUTLINE)
    for y in range(12, HEIGHT - 12):
        fill(12, y, WIDTH - 24, 1, PLATE[(y // 4) % 2])
    for cx, cy in ((8, 8), (WIDTH - 12, 8), (8, HEIGHT - 12), (WIDTH - 12, HEIGHT - 12)):
        fill(cx, cy, 4, 4, CLEAR)

    # Letters: 5 x 7 cells of 8 pixels, a 2-pixel drop shadow, a two-tone face.
    cell, gap = 8, 8
    word = "TROV"
    total = len(word) * 5 * cell + (len(word) - 1) * gap
    left = (WIDTH - total) // 2
    top = (HEIGHT - 7 * cell) // 2
    for i, letter in enumerate(word):
        ox = left + i * (5 * cell + gap)
        rows = LETTERS[letter]
        for pass_ in ("shadow", "face"):
            for r, row in enumerate(rows):
                for c, on in enumerate(row):
                    if on != "#":
                        continue
                    x, y = ox + c * cell, top + r * cell
                    if pass_ == "shadow":
                        fill(x + 3, y + 3, cell, cell, SHADOW)
                    else:
                        fill(x, y, cell, cell, FACE_TOP if r < 3 else FACE_BOTTOM)
    return px


if __name__ == "__main__":
    (out,) = take_arguments("usage: draw_default_title.py <out.tga>", [1])
    write_tga(out, draw())
    commit_outputs()
