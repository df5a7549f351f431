#!/usr/bin/env python3
"""Draws the engine's sub-palette atlas and writes its definition.

The data build runs this twice, for the engine's subpalettes.bmp with
Subpalettes.ndd.xml and the default campaign's VS_Subpalettes.bmp with
VS_Subpalettes.ndd.xml, copies the atlas and cooks the definition into the
runtime folder; edit the table below and build:

    tools/palette/draw_subpalette_atlas.py <out>/subpalettes.bmp <out>/Subpalettes.ndd.xml

A sub-palette is three colours of the master palette (see
make_master_palette.py), for the light, middle and dark slots of a sprite
sheet. The atlas holds them as three adjacent pixels, one sub-palette after
another on a single row; the definition names each one and gives the place
of its first pixel, which is how a sprite finds its colours by name.

Besides the test creature's four colourings, the table holds the colours of
the hurt flash: "Blue", "Red" and "Orange" cycle while an entity is stunned,
"Dying Boss 1" to "3" while a boss dies.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "imagefiles"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from imagefiles import commit_outputs, write_bmp, write_output  # noqa: E402
from make_master_palette import colours  # noqa: E402
from usage import take_arguments  # noqa: E402

# Name, then (column, row) of the light, middle and dark colour. Row 0 is the
# darkest; column 0 the greys, 1 to 12 the hues from blue round through
# purple (4), red (5), orange (6 to 7), yellow (8), green (9 to 10) and cyan
# (11 to 12), 13 black and its neighbours.
SUBPALETTES = [
    ("Ember", [(7, 3), (6, 2), (5, 0)]),
    ("Frost", [(12, 3), (1, 2), (2, 0)]),
    ("Moss", [(9, 3), (10, 1), (10, 0)]),
    ("Dusk", [(4, 3), (3, 2), (3, 0)]),
    ("Blue", [(1, 3), (2, 2), (2, 0)]),
    ("Red", [(5, 3), (5, 2), (5, 0)]),
    ("Orange", [(8, 3), (7, 2), (6, 0)]),
    ("Dying Boss 1", [(0, 3), (4, 2), (4, 0)]),
    ("Dying Boss 2", [(8, 3), (3, 2), (3, 0)]),
    ("Dying Boss 3", [(0, 3), (0, 1), (13, 0)]),
]


def write_definition(path, atlas_name):
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        "<!-- The engine's sub-palettes: each names three adjacent pixels of the",
        "     atlas picture, from X and Y. Written by",
        "     tools/palette/draw_subpalette_atlas.py; edit the table there. -->",
        # The world meshes place each sub-palette in texture coordinates by the atlas size.
        '<Subpalettes Atlas="%s" Width="%d" Height="1">' % (atlas_name, 3 * len(SUBPALETTES)),
    ]
    for i, (name, _) in enumerate(SUBPALETTES):
        lines.append('  <Subpalette Name="%s" X="%d" Y="0"/>' % (name, 3 * i))
    lines.append("</Subpalettes>")
    write_output(path, ("\n".join(lines) + "\n").encode("utf-8"))


def main():
    atlas, definition = take_arguments("usage: draw_subpalette_atlas.py <atlas.bmp> <Subpalettes.ndd.xml>", [2])
    rows = colours()
    pixels = []
    for _, slots in SUBPALETTES:
        for column, row in slots:
            pixels.append(rows[row][column][:3])
    write_bmp(atlas, [pixels])
    write_definition(definition, os.path.basename(atlas))
    commit_outputs()


if __name__ == "__main__":
    main()
