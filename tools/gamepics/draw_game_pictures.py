#!/usr/bin/env python3
"""Draws the game's own start-up pictures in the colours of its master palette.

    tools/gamepics/draw_game_pictures.py <out folder>

writes into that folder (the data build runs it; edit the drawings here)

- splash.bmp: the splash picture shown while the program starts, 320 x 240,
  24-bit BMP: the game's name in blocky 5 x 7 letters, lit from above in the
  palette's warm hues, over a night-blue ground with a row of low hills and a
  band of embers below.

- title_text.dds.tga: the game's name for the title screen, 256 x 48, 32-bit
  TGA on a transparent ground (the data build makes title_text.dds of it).
  The same letters with a one-pixel dark outline and a drop shadow.

- calibration.dds.tga: the card the brightness and colour-filter menus show,
  256 x 192, 32-bit TGA, opaque (the data build makes calibration.dds of it):
  the palette's four greys between its black and white as steps; four
  squares of rising dark grey (6, 12, 24, 48 of 255) on black, the faintest
  just lost at the right brightness, and the same below white; the twelve
  hues of the palette's brightest full row as bars; and the pairs the common
  colour-vision deficiencies confuse (red beside green, blue beside purple).

Every colour except the calibration's near-black and near-white squares is a
colour of the master palette (tools/palette/make_master_palette.py), so the
pictures sit with the game's sprites and tiles. Rows are written top row
first, as the shared writers expect.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "imagefiles"))
sys.path.insert(0, os.path.join(HERE, "..", "palette"))
sys.path.insert(0, os.path.join(HERE, "..", "common"))
from imagefiles import commit_outputs, write_bmp, write_tga  # noqa: E402
from make_master_palette import colours  # noqa: E402
from usage import take_arguments  # noqa: E402

PALETTE = colours()  # 4 rows (darkest first) of 14 RGBA colours


def pal(row, column):
    return PALETTE[row][column]


# Palette columns: 0 grey, 1..12 hues (blue, purple, red, ..., cyan), 13 specials.
BLACK = pal(0, 13)
NEAR_BLACK = pal(1, 13)
SKIN = pal(2, 13)
RED, ORANGE, AMBER, YELLOW = 5, 6, 7, 8
GREEN, BLUE, PURPLE, MAGENTA = 10, 2, 3, 4

NAME = "CINDERVALE"
LETTERS = {
    "C": [".####", "#....", "#....", "#....", "#....", "#....", ".####"],
    "I": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    "N": ["#...#", "##..#", "#.#.#", "#.#.#", "#..##", "#...#", "#...#"],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "V": ["#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
}


class Canvas:
    def __init__(self, width, height, ground):
        self.width, self.height = width, height
        self.px = [[ground] * width for _ in range(height)]

    def fill(self, x0, y0, w, h, colour):
        for y in range(max(0, y0), min(self.height, y0 + h)):
            for x in range(max(0, x0), min(self.width, x0 + w)):
                self.px[y][x] = colour

    def word(self, text, top, cell, gap, face_rows, outline=None, shadow=None):
        """Blocky letters centred across; face_rows gives each of the 7 rows' colour."""
        total = len(text) * 5 * cell + (len(text) - 1) * gap
        left = (self.width - total) // 2
        passes = []
        if shadow:
            passes.append(("shadow", shadow))
        if outline:
            passes.append(("outline", outline))
        passes.append(("face", None))
        for kind, colour in passes:
            for i, letter in enumerate(text):
                ox = left + i * (5 * cell + gap)
                for r, row in enumerate(LETTERS[letter]):
                    for c, on in enumerate(row):
                        if on != "#":
                            continue
                        x, y = ox + c * cell, top + r * cell
                        if kind == "shadow":
                            self.fill(x + 2, y + 2, cell, cell, colour)
                        elif kind == "outline":
                            self.fill(x - 1, y - 1, cell + 2, cell + 2, colour)
                        else:
                            self.fill(x, y, cell, cell, face_rows[r])


def rgb(rows):
    return [[c[:3] for c in row] for row in rows]


# Lit from above: pale yellow at the top through amber and orange to red.
FACE = [pal(3, YELLOW), pal(2, YELLOW), pal(2, AMBER), pal(2, ORANGE), pal(1, ORANGE), pal(1, RED), pal(0, RED)]


def draw_splash():
    c = Canvas(320, 240, NEAR_BLACK)
    # Night sky in bands, darkest at the top.
    for y in range(0, 150):
        c.fill(0, y, 320, 1, BLACK if y < 60 else (NEAR_BLACK if y < 110 else pal(0, PURPLE)))
    # Low hills: a stepped ridge line.
    for x in range(320):
        ridge = 150 - (8 if (x // 40) % 2 == 0 else 16) - ((x // 8) % 3) * 2
        c.fill(x, ridge, 1, 240 - ridge, pal(0, BLUE))
    # Embers: a band of dots below the hills.
    c.fill(0, 196, 320, 44, BLACK)
    for i in range(0, 320, 6):
        y = 204 + (i * 7) % 28
        c.fill(i, y, 2, 2, pal(2, ORANGE) if (i // 6) % 3 else pal(3, YELLOW))
    c.word(NAME, 60, 4, 4, FACE, outline=BLACK, shadow=pal(0, MAGENTA))
    return rgb(c.px)


def draw_title_text():
    clear = (0, 0, 0, 0)
    c = Canvas(256, 48, clear)
    c.word(NAME, 10, 3, 3, FACE, outline=BLACK, shadow=pal(0, MAGENTA))
    return c.px


def grey(v):
    return (v, v, v, 255)


def draw_calibration():
    width, height = 256, 192
    c = Canvas(width, height, NEAR_BLACK)
    # Grey steps: the palette's black, its four greys and white.
    steps = [BLACK, pal(0, 0), pal(1, 0), pal(2, 0), pal(3, 0), (255, 255, 255, 255)]
    step_w = (width - 16) // len(steps)
    for i, colour in enumerate(steps):
        c.fill(8 + i * step_w, 8, step_w, 40, colour)
    # Dark field: squares of rising grey on black.
    c.fill(8, 56, 116, 56, BLACK)
    for i, v in enumerate((6, 12, 24, 48)):
        c.fill(16 + i * 26, 68, 20, 32, grey(v))
    # Light field: squares a little darker than white.
    c.fill(132, 56, 116, 56, (255, 255, 255, 255))
    for i, v in enumerate((249, 243, 231, 207)):
        c.fill(140 + i * 26, 68, 20, 32, grey(v))
    # The twelve hues of the brightest full row, red first.
    bar_w = (width - 16) // 12
    for i in range(12):
        c.fill(8 + i * bar_w, 120, bar_w, 32, pal(2, 1 + (i + RED - 1) % 12))
    # Confusable pairs.
    c.fill(8, 160, 58, 24, pal(2, RED))
    c.fill(66, 160, 58, 24, pal(2, GREEN))
    c.fill(132, 160, 58, 24, pal(2, BLUE))
    c.fill(190, 160, 58, 24, pal(2, PURPLE))
    return c.px


if __name__ == "__main__":
    (out,) = take_arguments("usage: draw_game_pictures.py <out folder>", [1])
    write_bmp(os.path.join(out, "splash.bmp"), draw_splash())
    write_tga(os.path.join(out, "title_text.dds.tga"), draw_title_text())
    write_tga(os.path.join(out, "calibration.dds.tga"), draw_calibration())
    commit_outputs()
