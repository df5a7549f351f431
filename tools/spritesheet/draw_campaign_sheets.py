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
from one drawing.
"""
import os
import sys

from draw_test_sprite_sheet import GAME_PALETTE, write


def rotate(frame):
    """A quarter turn clockwise on the screen."""
    return ["".join(frame[15 - x][y] for x in range(16)) for y in range(16)]


def mirror(frame):
    return [line[::-1] for line in frame]


def shift(frame, dy):
    """Moves the drawing dy pixels down (up when negative)."""
    blank = "." * 16
    if dy >= 0:
        return [blank] * dy + frame[: 16 - dy]
    return frame[-dy:] + [blank] * (-dy)


# ---- The skulker: a hunched skull-headed walker -------------------------------
SKULKER_STEP = [
    "................",
    ".....DDDDDD.....",
    "....DLLLLLLD....",
    "...DLLLLLLLLD...",
    "...DLEDLLEDLD...",
    "...DLDDLLDDLD...",
    "....DLLDDLLD....",
    ".....DLDLDLD....",
    "....DDDDDDDD....",
    "...DMMMMMMMMD...",
    "..DMMDMMMMDMMD..",
    "..DMD.DMMD.DMD..",
    "......DMMD......",
    ".....DMD.DMD....",
    "....DMD...DMD...",
    "...DDD.....DDD..",
]
SKULKER_STRIDE = SKULKER_STEP[:12] + [
    "......DMMD......",
    "......DMMD......",
    ".....DMDDMD.....",
    ".....DDD.DDD....",
]
SKULKER_HURT = [
    "................",
    "................",
    "................",
    ".....DDDDDD.....",
    "....DLLLLLLD....",
    "...DLLLLLLLLD...",
    "...DLDELLDELD...",
    "...DLEDLLEDLD...",
    "....DLLDDLLD....",
    ".....DLDLDLD....",
    "...DDDDDDDDDD...",
    "..DMMMMMMMMMMD..",
    ".DMMD.DMMD.DMMD.",
    "......DMMD......",
    ".....DMDDMD.....",
    "....DDD..DDD....",
]
SKULKER = [SKULKER_STEP, SKULKER_STRIDE, SKULKER_HURT]

# ---- The crawler: a spiny shell on many legs, drawn on a floor -----------------
CRAWLER_UP_A = [
    "................",
    "................",
    "................",
    "................",
    "................",
    "......D..D......",
    "....D.DMMD.D....",
    "....DMMLLMMD....",
    "...DMLLMMLLMD...",
    "..DMLMMMMMMLMD..",
    "..DMMMEDMMEDMD..",
    "..DMMMMMMMMMMD..",
    "...DDDDDDDDDD...",
    "...D.D.DD.D.D...",
    "..D.D.D..D.D.D..",
    "................",
]
CRAWLER_UP_B = CRAWLER_UP_A[:13] + [
    "..D.D.DD.D.D....",
    "...D.D..D.D.D...",
    "................",
]
CRAWLER_HURT = [
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "....D.D..D.D....",
    "....DMMLLMMD....",
    "...DMLLMMLLMD...",
    "..DMLMMMMMMLMD..",
    "..DMMMDEMMDEMD..",
    "..DMMMMMMMMMMD..",
    "...DDDDDDDDDD...",
    "..D.D.D..D.D.D..",
    "................",
    "................",
]


def crawler_frames():
    up = [CRAWLER_UP_A, CRAWLER_UP_B]
    # Side Right clings to a wall on its left: the floor drawing turned a
    # quarter clockwise puts the legs on the left. Down hangs from a ceiling,
    # Left clings to a wall on its right.
    right = [rotate(f) for f in up]
    down = [rotate(f) for f in right]
    left = [rotate(f) for f in down]
    return up + right + down + left + [CRAWLER_HURT]


# ---- The flitter: a bat-winged eye that swoops at the player --------------------
FLITTER_UP = [
    "................",
    ".D............D.",
    ".DD..........DD.",
    ".DMD........DMD.",
    ".DMMD..DD..DMMD.",
    "..DMMDDLLDDMMD..",
    "..DMMDLLLLDMMD..",
    "...DMDLEELDMD...",
    "...DDDLEDLDDD...",
    "......DLLD......",
    ".......DD.......",
    "......D..D......",
    "................",
    "................",
    "................",
    "................",
]
FLITTER_DOWN = [
    "................",
    "................",
    "................",
    "................",
    ".......DD.......",
    "......DLLD......",
    ".....DLLLLD.....",
    "..DDDDLEELDDDD..",
    ".DMMMDLEDLDMMMD.",
    ".DMMDD.LL.DDMMD.",
    ".DMD...DD...DMD.",
    ".DD...D..D...DD.",
    ".D............D.",
    "................",
    "................",
    "................",
]
FLITTER_HURT = [
    "................",
    "................",
    "................",
    "................",
    ".......DD.......",
    "......DLLD......",
    "..DDDDLLLLDDDD..",
    ".DMMMDLDDLDMMMD.",
    ".DMMDDLDDLDDMMD.",
    "..DDD.DLLD.DDD..",
    ".......DD.......",
    "................",
    "................",
    "................",
    "................",
    "................",
]
FLITTER = [FLITTER_UP, FLITTER_DOWN, FLITTER_HURT]

# ---- The wisp and its nest --------------------------------------------------------
WISP_A = [
    "................",
    "................",
    "................",
    ".......D........",
    "......DLD.......",
    ".....DLELD......",
    "....DLLLLLD.....",
    "...DLLMLLMLD....",
    "...DLLLLLLLD....",
    "....DLLLLLD.D...",
    ".....DMLLMD.....",
    "..D...DMMD......",
    ".......DM.D.....",
    "........D.......",
    "................",
    "................",
]
WISP_B = [
    "................",
    "................",
    "................",
    "........D.......",
    ".......DLD......",
    "......DLELD.....",
    ".....DLLLLLD....",
    "....DLMLLMLLD...",
    "....DLLLLLLLD...",
    "..D..DLLLLLD....",
    "......DMLLMD....",
    ".......DMMD...D.",
    "......D.MD......",
    ".......D........",
    "................",
    "................",
]
WISP_HURT = [
    "................",
    "................",
    "................",
    "................",
    ".......D........",
    "......DED.......",
    ".....DEEED......",
    "....DEDEDED.....",
    "....DEEEEED.....",
    ".....DEEEDD.....",
    "......DEED......",
    ".......DD.......",
    "................",
    "................",
    "................",
    "................",
]
NEST_A = [
    "................",
    "................",
    "................",
    "................",
    "................",
    "......DDDD......",
    "....DDMMMMDD....",
    "...DMMDDDDMMD...",
    "..DMDD.LL.DDMD..",
    "..DMD.LEEL.DMD..",
    ".DMMD.LLLL.DMMD.",
    ".DMDMDDDDDDMDMD.",
    ".DMMDMMDMMDMMMD.",
    "..DMMDMMDMMDMD..",
    "...DDMDDMDDMD...",
    ".....DDDDDDD....",
]
NEST_B = NEST_A[:8] + [
    "..DMDD....DDMD..",
    "..DMD.DLLD.DMD..",
    ".DMMD.LEEL.DMMD.",
] + NEST_A[11:]
WISP = [WISP_A, WISP_B, WISP_HURT, NEST_A, NEST_B]

# ---- The turret and the shot it fires --------------------------------------------
TURRET_A = [
    "................",
    "................",
    "................",
    ".....DDDDD......",
    "....DMMMMMD.....",
    "...DMLLLLLMD....",
    "..DDMLELLLMDDDDD",
    "..DMMLLLLLMMMMMD",
    "..DDMLLLLLMDDDDD",
    "...DMMMMMMMD....",
    "....DDDDDDD.....",
    "....DMDMDMD.....",
    "...DMMMMMMMD....",
    "..DMMDMMMDMMD...",
    "..DMMMMMMMMMD...",
    "..DDDDDDDDDDD...",
]
TURRET_B = TURRET_A[:5] + [
    "...DMLLLLLMD....",
    "..DDMLLLLLMDDDDD",
    "..DMMLLELLMMMMMD",
] + TURRET_A[8:]
TURRET_HURT = TURRET_A[:5] + [
    "...DMEEEEEMD....",
    "..DDMEDEEEMDDDDD",
    "..DMMEEEEEMMMMMD",
    "..DDMEEEEEMDDDDD",
] + TURRET_A[9:]
SHOT_A = [
    "................",
    "................",
    "................",
    "................",
    "................",
    "......DDDD......",
    ".....DMLLMD.....",
    ".....DLEELD.....",
    ".....DLEELD.....",
    ".....DMLLMD.....",
    "......DDDD......",
    "................",
    "................",
    "................",
    "................",
    "................",
]
SHOT_B = SHOT_A[:5] + [
    "......DMMD......",
    ".....DMLLMD.....",
    "....DMLEELMD....",
    "....DMLEELMD....",
    ".....DMLLMD.....",
    "......DMMD......",
] + SHOT_A[11:]
TURRET = [TURRET_A, TURRET_B, TURRET_HURT, SHOT_A, SHOT_B]

# ---- Pickups ------------------------------------------------------------------------
SWORD_ITEM = [
    "................",
    "............DD..",
    "...........DLD..",
    "..........DLD...",
    ".........DLD....",
    "........DLD.....",
    ".......DLD......",
    "......DLD.......",
    "..DD.DLD........",
    "..DMDLD.........",
    "...DMD..........",
    "..DMDMD.........",
    ".DMD.DMD........",
    ".DD...D.........",
    "................",
    "................",
]
BOMB_ITEM = [
    "................",
    "..........E.....",
    ".........E.E....",
    "........DD......",
    ".......D........",
    ".....DDDDD......",
    "....DMMMMMD.....",
    "...DMLLMMMMD....",
    "..DMLLMMMMMMD...",
    "..DMLMMMMMMMD...",
    "..DMMMMMMMMMD...",
    "..DMMMMMMMMMD...",
    "...DMMMMMMMD....",
    "....DMMMMMD.....",
    ".....DDDDD......",
    "................",
]
BOOMERANG_ITEM = [
    "................",
    "................",
    "..DDDD..........",
    ".DLLLMD.........",
    ".DLMMMMD........",
    "..DDDMMMD.......",
    ".....DMMMD......",
    "......DMMMD.....",
    "......DMMMD.....",
    ".....DMMMD......",
    "..DDDMMMD.......",
    ".DLMMMMD........",
    ".DLLLMD.........",
    "..DDDD..........",
    "................",
    "................",
]
CHARM_ITEM = [
    "................",
    ".....DDDDDD.....",
    "....D......D....",
    "...D........D...",
    "...D........D...",
    "....D......D....",
    ".....D....D.....",
    "......DDDD......",
    ".....DMLLMD.....",
    "....DMLEELMD....",
    "....DLLEELLD....",
    "....DMLLLLMD....",
    ".....DMLLMD.....",
    "......DMMD......",
    ".......DD.......",
    "................",
]
COIN_FULL = [
    "................",
    "................",
    "................",
    "......DDDD......",
    ".....DLLLLD.....",
    "....DLLMMLLD....",
    "....DLMLLMMD....",
    "....DLMLLMMD....",
    "....DLMLLMMD....",
    "....DLLMMMMD....",
    ".....DMMMMD.....",
    "......DDDD......",
    "................",
    "................",
    "................",
    "................",
]
COIN_HALF = [
    "................",
    "................",
    "................",
    ".......DD.......",
    "......DLLD......",
    "......DLMD......",
    "......DLMD......",
    "......DLMD......",
    "......DLMD......",
    "......DLMD......",
    "......DMMD......",
    ".......DD.......",
    "................",
    "................",
    "................",
    "................",
]
COIN_EDGE = [
    "................",
    "................",
    "................",
    ".......DD.......",
    ".......DD.......",
    ".......DD.......",
    ".......DD.......",
    ".......DD.......",
    ".......DD.......",
    ".......DD.......",
    ".......DD.......",
    ".......DD.......",
    "................",
    "................",
    "................",
    "................",
]
HEART_BIG = [
    "................",
    "................",
    "................",
    "....DDD..DDD....",
    "...DLLMDDMMMD...",
    "..DLEMMMMMMMMD..",
    "..DLMMMMMMMMMD..",
    "..DMMMMMMMMMMD..",
    "...DMMMMMMMMD...",
    "....DMMMMMMD....",
    ".....DMMMMD.....",
    "......DMMD......",
    ".......DD.......",
    "................",
    "................",
    "................",
]
HEART_SMALL = [
    "................",
    "................",
    "................",
    "................",
    ".....DD..DD.....",
    "....DLMDDMMD....",
    "....DEMMMMMD....",
    "....DMMMMMMD....",
    ".....DMMMMD.....",
    "......DMMD......",
    ".......DD.......",
    "................",
    "................",
    "................",
    "................",
    "................",
]
GEM_A = [
    "................",
    "................",
    "................",
    "......DDDD......",
    ".....DLLMMD.....",
    "....DLELMMMD....",
    "...DLLLLMMMMD...",
    "...DDDDDDDDDD...",
    "....DMLLMMMD....",
    ".....DMLMMD.....",
    "......DMMD......",
    ".......DD.......",
    "................",
    "................",
    "................",
    "................",
]
GEM_B = [line.replace("E", "L") for line in GEM_A]
GEM_B[4] = ".....DLEMMD....."
ITEMS = [SWORD_ITEM, BOMB_ITEM, BOOMERANG_ITEM, CHARM_ITEM, COIN_FULL, COIN_HALF, COIN_EDGE, HEART_BIG,
         HEART_SMALL, GEM_A, GEM_B]

# ---- Weapons in use: the swing, the spinning boomerang, the lit bomb, the blast --------
SWING = [
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "...........DD...",
    "DDDDDDDDDDDLLD..",
    "DMMLLLLLLLLLEED.",
    "DDDDDDDDDDDLLD..",
    "...........DD...",
    "................",
    "................",
    "................",
    "................",
    "................",
]
SPIN_A = shift([line for line in BOOMERANG_ITEM], 0)
SPIN_B = rotate(SPIN_A)
SPIN_C = rotate(SPIN_B)
SPIN_D = rotate(SPIN_C)
BOMB_LIT = [line.replace("E", "L") for line in BOMB_ITEM]
BOMB_LIT[1] = ".........EEE...."
BOMB_LIT[2] = "..........E....."
BLAST_A = [
    "................",
    "................",
    "................",
    ".....D....D.....",
    "......D..D......",
    "...D..DLLD..D...",
    "....DDLEELDD....",
    ".....LEEEEL.....",
    ".....LEEEEL.....",
    "....DDLEELDD....",
    "...D..DLLD..D...",
    "......D..D......",
    ".....D....D.....",
    "................",
    "................",
    "................",
]
BLAST_B = [
    "..D....D....D...",
    "...D...D...D....",
    "....DMMLMMD.....",
    ".D..MLLELLMD..D.",
    "..DMLLEEELLMD...",
    "...MLEEEEELLM...",
    "DDDLEEEEEEELDDDD",
    "...MLEEEEEELM...",
    "...MLLEEEELLM...",
    "..DMLLLEELLMD...",
    ".D..MLLELLMD..D.",
    "....DMMLMMD.....",
    "...D...D...D....",
    "..D....D....D...",
    "................",
    "................",
]
BLAST_C = [
    "D.......D......D",
    "..D.....M....D..",
    "....D..M.M..D...",
    "......M...M.....",
    "..M..D.....D..M.",
    "....M.......M...",
    "MD.............D",
    "...M.........M..",
    "...M.........M..",
    "MD.............D",
    "....M.......M...",
    "..M..D.....D..M.",
    "......M...M.....",
    "....D..M.M..D...",
    "..D.....M....D..",
    "D.......D......D",
]
SWING_DOWN = rotate(SWING)
SWING_UP = rotate(rotate(SWING_DOWN))
WEAPONS = [SWING, SPIN_A, SPIN_B, SPIN_C, SPIN_D, BOMB_ITEM, BOMB_LIT, BLAST_A, BLAST_B, BLAST_C, SWING_DOWN,
           SWING_UP]

# ---- Props: chest, blocks, hermit, checkpoint, lift, crate ----------------------------------
CHEST_SHUT = [
    "................",
    "................",
    "................",
    "................",
    "..DDDDDDDDDDDD..",
    ".DMMMMMMMMMMMMD.",
    ".DMLLLLLLLLLLMD.",
    ".DDDDDDLLDDDDDD.",
    ".DMMMMDEEDMMMMD.",
    ".DMLLMDLLDMLLMD.",
    ".DMLLMMDDMMLLMD.",
    ".DMLLMMMMMMLLMD.",
    ".DMLLMMMMMMLLMD.",
    ".DMMMMMMMMMMMMD.",
    ".DDDDDDDDDDDDDD.",
    "................",
]
CHEST_AJAR = [
    "................",
    "................",
    "..DDDDDDDDDDDD..",
    ".DMMMMMMMMMMMMD.",
    ".DMLLLLLLLLLLMD.",
    ".DDDDDDDDDDDDDD.",
    ".D.E..E...E...D.",
    ".DDDDDDDDDDDDDD.",
    ".DMMMMMMMMMMMMD.",
    ".DMLLMMMMMMLLMD.",
    ".DMLLMMMMMMLLMD.",
    ".DMLLMMMMMMLLMD.",
    ".DMLLMMMMMMLLMD.",
    ".DMMMMMMMMMMMMD.",
    ".DDDDDDDDDDDDDD.",
    "................",
]
CHEST_OPEN = [
    "..DDDDDDDDDDDD..",
    ".DMLLLLLLLLLLMD.",
    ".DMMMMMMMMMMMMD.",
    ".DDDDDDDDDDDDDD.",
    "................",
    "...E...E..E.....",
    ".DDDDDDDDDDDDDD.",
    ".DLLLLLLLLLLLLD.",
    ".DMMMMMMMMMMMMD.",
    ".DMLLMMMMMMLLMD.",
    ".DMLLMMMMMMLLMD.",
    ".DMLLMMMMMMLLMD.",
    ".DMLLMMMMMMLLMD.",
    ".DMMMMMMMMMMMMD.",
    ".DDDDDDDDDDDDDD.",
    "................",
]
POP_BLOCK = [
    "DDDDDDDDDDDDDDDD",
    "DLLLLLLLLLLLLLMD",
    "DLMMMMMMMMMMMMMD",
    "DLMMMMDDDDMMMMMD",
    "DLMMMDLLLLDMMMMD",
    "DLMMMDLMMLDMMMMD",
    "DLMMMMMMMLDMMMMD",
    "DLMMMMMMLDMMMMMD",
    "DLMMMMMLDMMMMMMD",
    "DLMMMMMLDMMMMMMD",
    "DLMMMMMMMMMMMMMD",
    "DLMMMMMLDMMMMMMD",
    "DLMMMMMDDMMMMMMD",
    "DLMMMMMMMMMMMMMD",
    "DMMMMMMMMMMMMMMD",
    "DDDDDDDDDDDDDDDD",
]
SECRET_BLOCK = [
    "DDDDDDDDDDDDDDDD",
    "MLLLLLLDMLLLLLLD",
    "MLMMMMMDMLMMMMMD",
    "MMMMMMMDMMMMMMMD",
    "DDDDDDDDDDDDDDDD",
    "LLLDMLLLLLLDMLLL",
    "MMMDMLMMMMMDMLMM",
    "MMMDMMMMMMMDMMMM",
    "DDDDDDDDDDDDDDDD",
    "MLLLLLLDMLLLLLLD",
    "MLMMMMMDMLMMMMMD",
    "MMMMMMMDMMMMMMMD",
    "DDDDDDDDDDDDDDDD",
    "LLLDMLLLLLLDMLLL",
    "MMMDMLMMMMMDMLMM",
    "DDDDDDDDDDDDDDDD",
]
HERMIT_A = [
    "................",
    "......DDDD......",
    ".....DMMMMD.....",
    "....DMMMMMMD....",
    "....DMDLLDMD....",
    "....DDLELLED....",
    ".....DLLLLD.....",
    "....DLLLLLLD....",
    "...DMDLLLLDMD...",
    "...DMMDLLDMMDD..",
    "..DMMMMDDMMMMDLD",
    "..DMMMMMMMMMMDLD",
    "..DMMMMMMMMMMDLD",
    "...DMMMMMMMMD.LD",
    "...DMMMMMMMMD.LD",
    "..DDDDDDDDDDDDDD",
]
HERMIT_B = HERMIT_A[:5] + ["....DDLDLLDD...."] + HERMIT_A[6:]
FLAG_DIM = [
    "................",
    "...DD...........",
    "...DLDDD........",
    "...DLMMMDDD.....",
    "...DLMMMMMMD....",
    "...DLMMMMDD.....",
    "...DLDDDD.......",
    "...DL...........",
    "...DL...........",
    "...DL...........",
    "...DL...........",
    "...DL...........",
    "...DL...........",
    "..DDDDD.........",
    ".DMMMMMD........",
    ".DDDDDDD........",
]
FLAG_LIT_A = [line.replace("M", "L") for line in FLAG_DIM]
FLAG_LIT_A[3] = "...DLLLLDDD..E.."
FLAG_LIT_B = [line.replace("M", "L") for line in FLAG_DIM]
FLAG_LIT_B[2] = "...DLDDD.....E.."
FLAG_LIT_B[4] = "...DLLLLLLLLD.E."
LIFT_LEFT = [
    "DDDDDDDDDDDDDDDD",
    "DLLLLLLLLLLLLLLL",
    "DLMMMMMMMMMMMMMM",
    "DLMDDMMMMMMMMDDM",
    "DLMDDMMMMMMMMDDM",
    "DMMMMMMMMMMMMMMM",
    "DDDDDDDDDDDDDDDD",
    "..D..........D..",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
]
LIFT_RIGHT = mirror(LIFT_LEFT)
# A wooden crate the player can push: planks in a frame, braced corner to
# corner.
CRATE = [
    "DDDDDDDDDDDDDDDD",
    "DLLLLLLLLLLLLLMD",
    "DLDDDDDDDDDDDDMD",
    "DLDMLMMMMMMDLDMD",
    "DLDMMLMMMMDLMDMD",
    "DLDMMMLMMDLMMDMD",
    "DLDMMMMLDLMMMDMD",
    "DLDMMMMDLMMMMDMD",
    "DLDMMMDLDMMMMDMD",
    "DLDMMDLMMLMMMDMD",
    "DLDMDLMMMMLMMDMD",
    "DLDDLMMMMMMLMDMD",
    "DLDDDDDDDDDDDDMD",
    "DLMMMMMMMMMMMMMD",
    "DMMMMMMMMMMMMMMD",
    "DDDDDDDDDDDDDDDD",
]
PROPS = [CHEST_SHUT, CHEST_AJAR, CHEST_OPEN, POP_BLOCK, SECRET_BLOCK, HERMIT_A, HERMIT_B, FLAG_DIM,
         FLAG_LIT_A, FLAG_LIT_B, LIFT_LEFT, LIFT_RIGHT, CRATE]

# ---- Effects: the dust a landing raises and the splash of water ---------------
DUST = [
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "......LL........",
    "..LL.LMML..LL...",
    ".LMML.LL..LMML..",
    "LMMDML...LMMDML.",
    ".LDDL.LL..LDDL..",
    "..LL.LMML..LL.L.",
    "......LL.....LML",
]
SPLASH = [
    "................",
    "................",
    "......L...L.....",
    "..L...........L.",
    ".....L.....L....",
    "...L...L.L...L..",
    "L.....LML.......",
    "...L..LML..L..L.",
    ".L...LMMML......",
    "....LMMDMML..L..",
    "..L.LMD.DML.....",
    "...LMD...DML.L..",
    "..LMD.....DML...",
    ".LMMMLL.LLMMML..",
    "LMDDDMMLMMDDDML.",
    "MDDDDDDDDDDDDDDM",
]
EFFECTS = [DUST, SPLASH]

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
    if len(sys.argv) != 2:
        raise SystemExit("usage: draw_campaign_sheets.py <out folder>")
    for name, frames in SHEETS.items():
        write(os.path.join(sys.argv[1], name), frames, GAME_PALETTE)
