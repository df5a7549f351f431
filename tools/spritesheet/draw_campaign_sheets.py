#!/usr/bin/env python3
"""Draws the sprite sheets of the campaign's actors, items and props as
8-bit palettised BMPs.

The data build runs this and copies them into the runtime folder; edit a
drawing here and build:

    tools/spritesheet/draw_campaign_sheets.py <out folder>

Every sheet is a row of 16 x 16 frames; the definitions in
data/definitions/Entities/Vorlik/ and data/definitions/Bullet.ndd.xml pick
their frames by index (x = 16 * index) and name the sequences the game plays on
them. Palette slots and codes are those of the test sheet
(draw_test_sprite_sheet.py): 'L', 'M' and 'D' are the light, middle and dark
slots that the sub-palette of each definition recolours, 'E' a fixed white, '.'
the see-through ground. Frames that only differ by a turn or a mirror are made
from one drawing (frame_turns.py). The drawings are in campaign_enemies.py,
campaign_items.py and campaign_props.py.
"""
import os
import sys

from campaign_enemies import FLITTER, SKULKER, TURRET, WISP, crawler_frames
from campaign_items import ITEMS, WEAPONS
from campaign_props import EFFECTS, PROPS
from draw_test_sprite_sheet import GAME_PALETTE, commit_outputs, take_arguments, write

SHEETS = {
    "vor_skulker_sheet.bmp": SKULKER,
    "vor_crawler_sheet.bmp": crawler_frames(),
    "vor_flitter_sheet.bmp": FLITTER,
    "vor_wisp_sheet.bmp": WISP,
    "vor_turret_sheet.bmp": TURRET,
    "vor_items_sheet.bmp": ITEMS,
    "vor_weapons_sheet.bmp": WEAPONS,
    "vor_props_sheet.bmp": PROPS,
    "vor_effects_sheet.bmp": EFFECTS,
}

if __name__ == "__main__":
    (folder,) = take_arguments("usage: draw_campaign_sheets.py <out folder>", [1])
    for name, frames in SHEETS.items():
        write(os.path.join(folder, name), frames, GAME_PALETTE)
    commit_outputs()
