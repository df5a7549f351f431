#!/usr/bin/env python3
"""Draws the save-slot screen's sprite sheet as an 8-bit palettised BMP.

The data build runs this and copies three_slot_sheet.bmp into the runtime
folder; edit the drawing here and build:

    tools/spritesheet/draw_three_slot_sheet.py <out>/three_slot_sheet.bmp

The sheet is 256 x 48. On the left, one slot frame of 192 x 44: a panel with a
double border and notched corners, open in the middle so the summary text reads
on the black behind it (data/definitions/ThreeSlot.ndd.xml). The slot's first
line (its name, and "NO DATA" or the play time) is written on the panel's top
edge, which is left open between two corner caps: the first slot's line stands
on the room's top row, above which nothing of the room is drawn. On the right,
the hero's standing, walking and striking frames from the player's sheet
(draw_player_sheet.py), which walk beside the selected slot and wind up when it
is chosen (data/definitions/ThreeSlotMarker.ndd.xml). Palette slots and codes
are those of the test sheet, so both recolour through sub-palettes.
"""
import sys

from draw_player_sheet import FRAMES as HERO
from draw_test_sprite_sheet import (CODES, DARK, GAME_PALETTE, GROUND, LIGHT, MIDDLE, commit_outputs, take_arguments,
                                    write_rows)

WIDTH, HEIGHT = 256, 48
FRAME_W, FRAME_H = 192, 44
# The top edge keeps only this much of its bar at each end.
CAP = 6
# The hero's frames used by the marker, in sheet order from x = 192.
MARKER_FRAMES = [0, 1, 6]


def frame_rows():
    rows = [[GROUND] * FRAME_W for _ in range(FRAME_H)]

    def put(x, y, colour):
        rows[y][x] = colour

    notch = 3
    for y in range(FRAME_H):
        for x in range(FRAME_W):
            # Distance to the nearest edge, with the corners cut diagonally.
            dx = min(x, FRAME_W - 1 - x)
            dy = min(y, FRAME_H - 1 - y)
            edge = min(dx, dy)
            if dx + dy < notch:
                continue
            # The open top edge: only the corner caps and the sides.
            if y < 4 and CAP <= x < FRAME_W - CAP and dx >= 4:
                continue
            if dx + dy == notch:
                put(x, y, DARK)
            elif edge == 0:
                put(x, y, DARK)
            elif edge == 1:
                put(x, y, LIGHT)
            elif edge == 2:
                put(x, y, MIDDLE)
            elif edge == 3:
                put(x, y, DARK)
    # Studs along the top and bottom bars, every 16 pixels.
    for x in range(8, FRAME_W - 8, 16):
        put(x, FRAME_H - 2, MIDDLE)
    return rows


def sheet_rows():
    rows = [[GROUND] * WIDTH for _ in range(HEIGHT)]
    for y, line in enumerate(frame_rows()):
        rows[y][:FRAME_W] = line
    for n, index in enumerate(MARKER_FRAMES):
        for y, line in enumerate(HERO[index]):
            for x, ch in enumerate(line):
                rows[y][FRAME_W + 16 * n + x] = CODES[ch]
    return rows


if __name__ == "__main__":
    (out,) = take_arguments("usage: draw_three_slot_sheet.py <output.bmp>", [1])
    write_rows(out, sheet_rows(), GAME_PALETTE)
    commit_outputs()
