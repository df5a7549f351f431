#!/usr/bin/env python3
"""Draws the engine's test sprite sheet as an 8-bit palettised BMP.

The data build runs this and copies test_sprite_sheet.bmp into the runtime
folder; edit the drawing here and build:

    tools/spritesheet/draw_test_sprite_sheet.py <out>/test_sprite_sheet.bmp

Four 16 x 16 frames of a small hopping creature side by side: standing, in the
air, crouching and standing with its eyes shut. Its definition
(data/definitions/Entities/Creature.ndd.xml) animates them as two sequences, a
blink while idle and a hop. The sheet is drawn for sub-palette recolouring:
palette entries 0, 16 and 32 are the light, middle and dark slots (their own
colours only guide the artist; the engine replaces them with pure red, green
and blue when it loads the sheet), entry 1 is the black ground that the sprite
effect leaves see-through, and entry 2 a fixed white for the eyes, drawn as it
is.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "imagefiles"))
from imagefiles import commit_outputs, write_indexed_bmp  # noqa: E402,F401
from usage import take_arguments  # noqa: E402,F401

WIDTH, HEIGHT = 64, 16

LIGHT, MIDDLE, DARK, GROUND, EYE = 0, 16, 32, 1, 2
PALETTE = {LIGHT: (248, 184, 120), MIDDLE: (216, 96, 32), DARK: (96, 32, 8), GROUND: (0, 0, 0), EYE: (252, 252, 252)}
# The game's sprite effect leaves out the palette's see-through magenta, not
# black: the game's own sheets paint their ground in it.
GAME_PALETTE = dict(PALETTE)
GAME_PALETTE[GROUND] = (255, 0, 255)

# One frame per list, top row first: '.' ground, 'L', 'M', 'D' the slots, 'E' an eye.
FRAMES = [
    [
        "................",
        "................",
        ".....DDDDDD.....",
        "....DMMMMMMD....",
        "...DMLLMMMMMD...",
        "...DMLMMMMMMD...",
        "..DMMMEDMMEDMD..",
        "..DMMMEDMMEDMD..",
        "..DMMMMMMMMMMD..",
        "..DMMMMMMMMMMD..",
        "..DMMDDDDDDMMD..",
        "...DMMMMMMMMD...",
        "....DMMMMMMD....",
        "....DMD..DMD....",
        "...DDD....DDD...",
        "................",
    ],
    [
        "................",
        ".....DDDDDD.....",
        "....DMMMMMMD....",
        "...DMLLMMMMMD...",
        "...DMLMMMMMMD...",
        "..DMMMEDMMEDMD..",
        "..DMMMEDMMEDMD..",
        "..DMMMMMMMMMMD..",
        "..DMMMDDDDMMMD..",
        "..DMMMMMMMMMMD..",
        "...DMMMMMMMMD...",
        "....DMMMMMMD....",
        "...DMD....DMD...",
        "..DDD......DDD..",
        "................",
        "................",
    ],
    [
        "................",
        "................",
        "................",
        "................",
        ".....DDDDDD.....",
        "...DDMMMMMMDD...",
        "..DMLLMMMMMMMD..",
        "..DMLMMMMMMMMD..",
        ".DMMMEDMMMEDMMD.",
        ".DMMMEDMMMEDMMD.",
        ".DMMMMMMMMMMMMD.",
        ".DMMMDDDDDDMMMD.",
        "..DMMMMMMMMMMD..",
        "...DMMD..DMMD...",
        "..DDDD....DDDD..",
        "................",
    ],
    [
        "................",
        "................",
        ".....DDDDDD.....",
        "....DMMMMMMD....",
        "...DMLLMMMMMD...",
        "...DMLMMMMMMD...",
        "..DMMMMMMMMMMD..",
        "..DMMMDDMMDDMD..",
        "..DMMMMMMMMMMD..",
        "..DMMMMMMMMMMD..",
        "..DMMDDDDDDMMD..",
        "...DMMMMMMMMD...",
        "....DMMMMMMD....",
        "....DMD..DMD....",
        "...DDD....DDD...",
        "................",
    ],
]

CODES = {".": GROUND, "L": LIGHT, "M": MIDDLE, "D": DARK, "E": EYE}


def pixels(frames=None):
    frames = FRAMES if frames is None else frames
    width = 16 * len(frames)
    rows = [[GROUND] * width for _ in range(HEIGHT)]
    for f, frame in enumerate(frames):
        if len(frame) != 16 or any(len(line) != 16 for line in frame):
            raise SystemExit("frame %d is not 16 x 16" % f)
        for y, line in enumerate(frame):
            for x, ch in enumerate(line):
                rows[y][f * 16 + x] = CODES[ch]
    return rows


def write(path, frames=None, palette_colours=None):
    """Writes frames (FRAMES by default) side by side as a palettised BMP."""
    write_rows(path, pixels(frames), palette_colours)


def write_rows(path, rows, palette_colours=None):
    """Writes rows of palette indices (top row first) as a palettised BMP."""
    write_indexed_bmp(path, rows, PALETTE if palette_colours is None else palette_colours)


if __name__ == "__main__":
    (out,) = take_arguments("usage: draw_test_sprite_sheet.py <output.bmp>", [1])
    write(out)
    commit_outputs()
