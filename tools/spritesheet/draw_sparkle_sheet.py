#!/usr/bin/env python3
"""Draws the sparkle that a broken block leaves, as an 8-bit palettised BMP.

The data build runs this and copies sparkle_sheet.bmp into the runtime
folder; edit the drawing here and build:

    tools/spritesheet/draw_sparkle_sheet.py <out>/sparkle_sheet.bmp

Four 16 x 16 frames side by side: a small glint that opens into a four-point
star, then thins out into a few scattered motes. Its definition
(data/definitions/Subdued Sparkle.ndd.xml) plays them once. It is kept small
and mostly in the middle and dark slots so that it reads as dust settling
rather than a flash. Palette slots and codes are those of the test sheet
(draw_test_sprite_sheet.py), so it recolours through sub-palettes the same way.
"""
import sys

from draw_test_sprite_sheet import GAME_PALETTE, commit_outputs, take_arguments, write

FRAMES = [
    [  # 0 the glint
        "................",
        "................",
        "................",
        "................",
        "................",
        "................",
        ".......D........",
        "......DMD.......",
        ".......D........",
        "................",
        "................",
        "................",
        "................",
        "................",
        "................",
        "................",
    ],
    [  # 1 the star opens
        "................",
        "................",
        "................",
        "................",
        ".......D........",
        ".......M........",
        "......DMD.......",
        "....DMMLMMD.....",
        "......DMD.......",
        ".......M........",
        ".......D........",
        "................",
        "................",
        "................",
        "................",
        "................",
    ],
    [  # 2 the star at its widest, thinning
        "................",
        "................",
        ".......D........",
        "................",
        "....D..M..D.....",
        ".......D........",
        "................",
        "..D.M.DLD.M.D...",
        "................",
        ".......D........",
        "....D..M..D.....",
        "................",
        ".......D........",
        "................",
        "................",
        "................",
    ],
    [  # 3 motes drifting apart
        "................",
        ".......D........",
        "................",
        "...D............",
        "...........D....",
        "................",
        "................",
        ".D...........D..",
        "................",
        "................",
        "....D...........",
        "..........D.....",
        "................",
        "......D.........",
        "................",
        "................",
    ],
]

if __name__ == "__main__":
    (out,) = take_arguments("usage: draw_sparkle_sheet.py <output.bmp>", [1])
    write(out, FRAMES, GAME_PALETTE)
    commit_outputs()
