#!/usr/bin/env python3
"""Draws the title screen's logo, the word CINDERVALE, as an 8-bit palettised BMP.

The data build runs this and copies title_logo.bmp into the runtime folder;
the logo entity (data/definitions/Logo.ndd.xml) shows it. Edit the drawing
here and build:

    tools/spritesheet/draw_title_logo.py <out>/title_logo.bmp

The sheet is 256 x 32: ten block letters of 5 x 7 cells, each cell a 3 x 3
block, lit from the top left (light top rows, middle body, dark lower rows)
and outlined in dark. Palette slots are those of the test sheet, so the logo
recolours through the same sub-palettes as the game's sprites.
"""
import sys

from draw_test_sprite_sheet import DARK, GAME_PALETTE, GROUND, LIGHT, MIDDLE, commit_outputs, take_arguments, write_rows

WIDTH, HEIGHT = 256, 32
CELL = 3
LETTERS = {
    "A": [".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"],
    "C": [".XXX.", "X...X", "X....", "X....", "X....", "X...X", ".XXX."],
    "D": ["XXXX.", "X...X", "X...X", "X...X", "X...X", "X...X", "XXXX."],
    "E": ["XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"],
    "I": ["XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "XXXXX"],
    "L": ["X....", "X....", "X....", "X....", "X....", "X....", "XXXXX"],
    "N": ["X...X", "XX..X", "X.X.X", "X.X.X", "X..XX", "X...X", "X...X"],
    "R": ["XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"],
    "V": ["X...X", "X...X", "X...X", "X...X", ".X.X.", ".X.X.", "..X.."],
}
WORD = "CINDERVALE"
GAP = 1  # cells between letters


def rows():
    image = [[GROUND] * WIDTH for _ in range(HEIGHT)]
    letter_w = 5 * CELL
    total = len(WORD) * letter_w + (len(WORD) - 1) * GAP * CELL
    left = (WIDTH - total) // 2
    top = (HEIGHT - 7 * CELL) // 2
    lit = set()
    for n, ch in enumerate(WORD):
        x0 = left + n * (letter_w + GAP * CELL)
        for cy, line in enumerate(LETTERS[ch]):
            for cx, mark in enumerate(line):
                if mark != "X":
                    continue
                for dy in range(CELL):
                    for dx in range(CELL):
                        lit.add((x0 + cx * CELL + dx, top + cy * CELL + dy))
    for (x, y) in lit:
        # Shaded by height: a light cap, a middle body and a dark base.
        band = (y - top) * 3 // (7 * CELL)
        image[y][x] = (LIGHT, MIDDLE, DARK)[band]
    # A one-pixel dark outline wherever a lit pixel borders the ground.
    for (x, y) in lit:
        for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1)):
            nx, ny = x + dx, y + dy
            if 0 <= nx < WIDTH and 0 <= ny < HEIGHT and (nx, ny) not in lit:
                image[ny][nx] = DARK
    return image


if __name__ == "__main__":
    (out,) = take_arguments("usage: draw_title_logo.py <output.bmp>", [1])
    write_rows(out, rows(), GAME_PALETTE)
    commit_outputs()
