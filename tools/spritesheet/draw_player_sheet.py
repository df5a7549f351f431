#!/usr/bin/env python3
"""Draws the side-view player's sprite sheet as an 8-bit palettised BMP.

The data build runs this and copies player_sheet.bmp into the runtime folder;
edit the drawing here and build:

    tools/spritesheet/draw_player_sheet.py <out>/player_sheet.bmp

Eight 16 x 16 frames of a small hooded figure side by side, facing right:
standing, walking, in the air, crouching, looking up, climbing (seen from
behind), striking and throwing. Every frame's feet stand on row 14, the
collision box's bottom row when the frame is centred on the body, so the
figure neither floats nor sinks as its frames change. Its definition
(data/definitions/VK_Arlo.ndd.xml) builds every sequence the player plays from
them. Palette slots and codes are those of the test sheet
(draw_test_sprite_sheet.py), so it recolours through sub-palettes the same way.
"""
import sys

from draw_test_sprite_sheet import GAME_PALETTE, commit_outputs, take_arguments, write

FRAMES = [
    [  # 0 standing
        "................",
        "......DDDD......",
        ".....DMMMMD.....",
        ".....DMLLEM.....",
        ".....DMLLLD.....",
        "......DDDD......",
        ".....DMMMMD.....",
        "....DMMMMMMD....",
        "....DLDMMMDLD...",
        "....DLDMMMDLD...",
        ".....DMMMMMD....",
        ".....DMDDDMD....",
        ".....DMD.DMD....",
        ".....DMD.DMD....",
        "....DDDD.DDDD...",
        "................",
    ],
    [  # 1 walking
        "................",
        "......DDDD......",
        ".....DMMMMD.....",
        ".....DMLLEM.....",
        ".....DMLLLD.....",
        "......DDDD......",
        ".....DMMMMD.....",
        "....DMMMMMMD....",
        "...DLDMMMMDLD...",
        "....DDMMMMDD....",
        ".....DMMMMMD....",
        "....DMDDDDMD....",
        "...DMD...DMD....",
        "..DMD.....DMD...",
        "..DDD.....DDDD..",
        "................",
    ],
    [  # 2 in the air: tucked up, its feet on the same row as standing's
        "................",
        "................",
        "................",
        "......DDDD......",
        ".....DMMMMD.....",
        ".....DMLLEM.....",
        ".....DMLLLD.....",
        "...D..DDDD..D...",
        "...DLDMMMMDLD...",
        "....DMMMMMMD....",
        ".....DMMMMD.....",
        ".....DMMMMMD....",
        "....DMDDDDMD....",
        "....DMMD.DMMD...",
        ".....DDD..DDD...",
        "................",
    ],
    [  # 3 crouching
        "................",
        "................",
        "................",
        "................",
        "......DDDD......",
        ".....DMMMMD.....",
        ".....DMLLEM.....",
        ".....DMLLLD.....",
        "......DDDD......",
        "....DMMMMMMD....",
        "...DLDMMMMDLD...",
        "....DMMMMMMMD...",
        "....DMDDDDDMD...",
        "...DMMD..DMMD...",
        "...DDDD..DDDD...",
        "................",
    ],
    [  # 4 looking up
        "................",
        "......DDDD......",
        ".....DMMMEM.....",
        ".....DMLLLD.....",
        ".....DMLLLD.....",
        "......DDDD......",
        ".....DMMMMD.....",
        "....DMMMMMMD....",
        "....DLDMMMDLD...",
        "....DLDMMMDLD...",
        ".....DMMMMMD....",
        ".....DMDDDMD....",
        ".....DMD.DMD....",
        ".....DMD.DMD....",
        "....DDDD.DDDD...",
        "................",
    ],
    [  # 5 climbing, from behind
        "....DL....LD....",
        "....DL....LD....",
        "....DMDDDDMD....",
        "....DMMMMMMD....",
        "....DMMMMMMD....",
        ".....DDDDDD.....",
        ".....DMMMMD.....",
        "....DMMMMMMD....",
        "....DMMMMMMD....",
        ".....DMMMMD.....",
        ".....DMDDMD.....",
        ".....DMD.DMD....",
        ".....DMD.DMD....",
        ".....DMD..DMD...",
        ".....DDD..DDD...",
        "................",
    ],
    [  # 6 striking: the blade out to the right
        "................",
        "......DDDD......",
        ".....DMMMMD.....",
        ".....DMLLEM.....",
        ".....DMLLLD.....",
        "......DDDD......",
        ".....DMMMMDDDDDD",
        "....DMMMMMMLLLLL",
        "....DLDMMMDDDDDD",
        "....DDDMMMD.....",
        ".....DMMMMMD....",
        ".....DMDDDMD....",
        "....DMD..DMD....",
        "....DMD...DMD...",
        "...DDDD...DDDD..",
        "................",
    ],
    [  # 7 throwing: the arm up and back
        "...DD...........",
        "...DLD..DDDD....",
        "....DLDDMMMMD...",
        ".....DLDMLLEM...",
        "......DDMLLLD...",
        ".......DDDDD....",
        "......DMMMMD....",
        ".....DMMMMMMD...",
        ".....DMMMMMDLD..",
        "......DMMMMDD...",
        "......DMMMMMD...",
        "......DMDDDMD...",
        ".....DMD..DMD...",
        "....DMD....DMD..",
        "....DDD....DDD..",
        "................",
    ],
]

if __name__ == "__main__":
    (out,) = take_arguments("usage: draw_player_sheet.py <output.bmp>", [1])
    write(out, FRAMES, GAME_PALETTE)
    commit_outputs()
