#!/usr/bin/env python3
"""Draws the default campaign's tile sheets as 8-bit palettised BMPs.

The data build runs this and copies SampleTiles.bmp, SampleSky.bmp and
OverworldTiles.bmp into the runtime folder's Maps/; edit the drawing here and
build:

    tools/tilesheets/draw_tile_sheets.py <out folder>

Pixel values index the master palette (tools/palette/make_master_palette.py):
entries 0, 16 and 32 are the light, middle and dark sub-palette slots that
the world shader recolours per tile (their own colours only guide the
artist), 13 is black, 48 the fixed pale grey and 255 the see-through
magenta mask, which the world shader leaves out.

SampleTiles is 16 x 16 tiles of 8 x 8 pixels; the tiles the sample map and
its side files use sit where SampleTiles.col.txt, .anim.txt and .cust.txt
say (solid, ledge, ladder, water and deep water, soft, hard, crumbling,
background, spikes), and the doorway at columns 11 and 12 of rows 0 and 1; ice, toxic
water and the two see-through hint tiles fill columns 13 to 15. SampleSky
is 8 x 8 tiles of a night sky, the map's second palette.

OverworldTiles is 8 x 8 tiles for the overworld map, whose avatar steps a
cell of 2 x 2 tiles: grass, path, trees, water, rock and a cave mouth, set
out in OverworldTiles.col.txt.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "imagefiles"))
from imagefiles import commit_outputs, write_indexed_bmp  # noqa: E402
from usage import take_arguments  # noqa: E402

LIGHT, MIDDLE, DARK, BLACK, PALE, CLEAR = 0, 16, 32, 13, 48, 255
CODES = {".": CLEAR, "L": LIGHT, "M": MIDDLE, "D": DARK, "K": BLACK, "W": PALE}
# Guide colours for image viewers; the engine reads the master palette.
GUIDE = {LIGHT: (252, 188, 112), MIDDLE: (200, 76, 12), DARK: (88, 24, 0), BLACK: (0, 0, 0),
         PALE: (252, 252, 252), CLEAR: (255, 0, 255)}

# Tile drawings by (column, row), top row first.
TILES = {
    (1, 0): ["LLLLLLLM", "LMMMMMMD", "LMMMMMMD", "MDDDDDDD", "LLLMLLLL", "MMMDLMMM", "MMMDLMMM", "DDDDMDDD"],
    (2, 0): ["LLLLLLLL", "MMMMMMMM", "D.D..D.D", "........", "........", "........", "........", "........"],
    (3, 0): [".M....M.", ".MLLLLM.", ".M....M.", ".M....M.", ".MLLLLM.", ".M....M.", ".M....M.", ".MLLLLM."],
    (4, 0): ["L.LL..LL", "MLMMLLMM", "MMMMMMMM", "MMDMMMDM", "MMMMMMMM", "MDMMMDMM", "MMMMMMMM", "DMMMDMMM"],
    (4, 1): ["LL..LL.L", "MMLLMMLM", "MMMMMMMM", "MDMMMDMM", "MMMMMMMM", "MMMDMMMD", "MMMMMMMM", "MMDMMMDM"],
    # Deep water: the water's body under its surface, two frames of
    # drifting specks and a rising bubble; column 4 is water to swim in,
    # column 5 the same picture behind a room flooded to its ceiling.
    (4, 2): ["MMMMMMMM", "MMDMMMMM", "MMMMMMDM", "MMMMMMMM", "MDMMMMMM", "MMLMDMMM", "MMMMMMMM", "MMMMMMMD"],
    (4, 3): ["MMMMMMMM", "MMMMDMMM", "MDMMMLMM", "MMMMMMMM", "MMMMMMDM", "MMDMMMMM", "MMMMMMMM", "DMMMMMMM"],
    (5, 2): ["MMMMMMMM", "MMDMMMMM", "MMMMMMDM", "MMMMMMMM", "MDMMMMMM", "MMLMDMMM", "MMMMMMMM", "MMMMMMMD"],
    (5, 3): ["MMMMMMMM", "MMMMDMMM", "MDMMMLMM", "MMMMMMMM", "MMMMMMDM", "MMDMMMMM", "MMMMMMMM", "DMMMMMMM"],
    (5, 0): ["MLMLMLML", "LMDMLMDM", "MDMLMDML", "LMLMDMLM", "MLMDMLMD", "LMDMLMLM", "MDMLMDML", "DMDMDMDM"],
    (6, 0): ["LLLLLLLW", "LMMMMMMD", "LMWMMWMD", "LMMMMMMD", "LMMMMMMD", "LMWMMWMD", "LMMMMMMD", "WDDDDDDD"],
    (7, 0): ["LLLLLLLL", "MMMDMMMM", "MMDMMMDM", "DDDDDDDD", "........", "........", "........", "........"],
    (8, 0): ["LLL.LLLL", "MMDDMM.M", "M.DMMMDM", "DDD.DD.D", "........", "........", "........", "........"],
    (9, 0): ["L.L..L.L", "M.D.M..M", "..D.M.D.", "D...D..D", "........", "........", "........", "........"],
    (10, 0): ["........", "..D...M.", "........", "...D....", "........", "........", "........", "........"],
    (0, 1): ["KDKKKDKK", "KKKKKKKK", "KKDKKKKD", "KKKKKKKK", "DKKKDKKK", "KKKKKKKK", "KKKKKDKK", "KDKKKKKK"],
    (0, 2): ["........", "...W....", "...L....", "..LM..W.", "..LM..L.", ".LMMDLMD", ".LMMDLMD", "DDDDDDDD"],
    # Spikes raised: the picture the caves' custom spikes show, tall and
    # pale-tipped so nobody takes them for a block.
    (2, 2): ["..W...W.", "..L...L.", ".LM..LM.", ".LM..LM.", "LMMDLMMD", "LMMDLMMD", "LMMDLMMD", "DDDDDDDD"],
    (1, 2): ["LLLLLLLM", "LMDMDMDD", "LDMDMDMD", "MDDDDDDD", "LLLMLLLL", "MDMDLMDM", "MDMDLDMD", "DDDDMDDD"],
    # A doorway two tiles wide: the arch over two jambs, dark inside.
    (11, 0): ["....LLLL", "..LLMMMM", ".LMMDDDD", "LMDDKKKK", "LMDKKKKK", "MDKKKKKK", "MDKKKKKK", "MDKKKKKK"],
    (12, 0): ["LLLL....", "MMMMLL..", "DDDDMML.", "KKKKDDML", "KKKKKDML", "KKKKKKDM", "KKKKKKDM", "KKKKKKDM"],
    (11, 1): ["MDKKKKKK", "MDKKKKKK", "MDKKKKKK", "MDKKKKKK", "MDKKKKKK", "MDKKKKKK", "MDKKKKKK", "MDKKKKKK"],
    (12, 1): ["KKKKKKDM", "KKKKKKDM", "KKKKKKDM", "KKKKKKDM", "KKKKKKDM", "KKKKKKDM", "KKKKKKDM", "KKKKKKDM"],
    # Ice: a glassy slab with a pale glint.
    (13, 0): ["WWLLLLLL", "WLLLLWLM", "LLLLWLLM", "LLLWLLLM", "LLWLLLLM", "LWLLLLLM", "LLLLLLMM", "MMMMMMMD"],
    # Toxic water: a murky surface with bubbles.
    (14, 0): ["L.LL..LL", "MLMMLLMM", "MMDMMMMM", "MLMMMDMM", "MMMMLMMM", "DMMMMMDM", "MMLMMMMM", "DMMMDMMM"],
    # Hint edge and hint wall: felt by the actors, never seen.
    (15, 0): ["........"] * 8,
    (15, 1): ["........"] * 8,
}

# The overworld: each 2 x 2 block of tiles is one cell the avatar steps.
OVERWORLD = {
    # Grass, two shades so a field does not read as a flat sheet.
    (0, 0): ["MMMMMMMM", "MMLMMMMM", "MMMMMMMM", "MMMMMLMM", "MMMMMMMM", "MLMMMMMM", "MMMMMMLM", "MMMMMMMM"],
    (1, 0): ["MMMMMMMM", "MMMMMLMM", "MLMMMMMM", "MMMMMMMM", "MMMMLMMM", "MMMMMMMM", "MMLMMMMM", "MMMMMMMM"],
    # A trodden path.
    (2, 0): ["LLLLLLLL", "LLLMLLLL", "LLLLLLML", "LLLLLLLL", "LMLLLLLL", "LLLLLMLL", "LLLLLLLL", "LLMLLLLL"],
    # A tree: round crown, dark trunk, in its own shade, so the crown, in
    # the grass's greens, stands out from the field around it; solid.
    (3, 0): ["DDMMMMDD", "DMLLLMMD", "MLLMLMMD", "MLMMMMDD", "DMMMMDDD", "DDDKKDDD", "DDDKKDDD", "DDKKKKDD"],
    # Water; solid to the avatar.
    (4, 0): ["MMMMMMMM", "MLLMMMMM", "MMMMMMMM", "MMMMMLLM", "MMMMMMMM", "MMLLMMMM", "MMMMMMMM", "MMMMMMLL"],
    # Rock; solid.
    (5, 0): ["..LLLL..", ".LLMMMM.", "LLMMMMMD", "LMMMDMMD", "LMMMMMDD", "MMMDMMDD", "MMMMMDDD", "DDDDDDDD"],
    # A cave mouth: the way into a side-view map.
    (6, 0): ["....LLLL", "..LLMMMM", ".LMMDDDD", "LMDDKKKK", "LMDKKKKK", "MDKKKKKK", "MDKKKKKK", "MDKKKKKK"],
    (7, 0): ["LLLL....", "MMMMLL..", "DDDDMML.", "KKKKDDML", "KKKKKDML", "KKKKKKDM", "KKKKKKDM", "KKKKKKDM"],
    (6, 1): ["MDKKKKKK", "MDKKKKKK", "MDKKKKKK", "MDKKKKKK", "MDKKKKKK", "MDKKKKKK", "MDKKKKKK", "MDKKKKKK"],
    (7, 1): ["KKKKKKDM", "KKKKKKDM", "KKKKKKDM", "KKKKKKDM", "KKKKKKDM", "KKKKKKDM", "KKKKKKDM", "KKKKKKDM"],
}


def tile_grid(width_tiles, height_tiles, tiles, fill):
    rows = [[fill] * (width_tiles * 8) for _ in range(height_tiles * 8)]
    for (column, row), lines in tiles.items():
        if len(lines) != 8 or any(len(line) != 8 for line in lines):
            raise SystemExit("tile (%d, %d) is not 8 x 8" % (column, row))
        for y, line in enumerate(lines):
            for x, ch in enumerate(line):
                rows[row * 8 + y][column * 8 + x] = CODES[ch]
    return rows


def sky():
    """A night sky: black with a scatter of pale and light stars."""
    rows = [[BLACK] * 64 for _ in range(64)]
    for i in range(40):
        x, y = (i * 37 + 11) % 64, (i * 23 + 5) % 64
        rows[y][x] = PALE if i % 3 else LIGHT
    return rows


def write_bmp(path, rows):
    write_indexed_bmp(path, rows, GUIDE)


def main():
    (folder,) = take_arguments("usage: draw_tile_sheets.py <output folder>", [1])
    write_bmp(os.path.join(folder, "SampleTiles.bmp"), tile_grid(16, 16, TILES, CLEAR))
    write_bmp(os.path.join(folder, "SampleSky.bmp"), sky())
    write_bmp(os.path.join(folder, "OverworldTiles.bmp"), tile_grid(8, 8, OVERWORLD, CLEAR))
    commit_outputs()


if __name__ == "__main__":
    main()
